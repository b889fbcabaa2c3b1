/*
 * Serves a start page that reports back to its server by fetches, and measures a browser program
 * by the requests that arrive. The BrowserRun constructor clears the server's request list, notes
 * the time and starts the process tree. MeasureStart then waits for the first request and for the
 * page's report that it has been drawn; MeasureWaitingCpu waits for a status code in the same
 * list. Since that list is shared, runs on one server must follow one another.
 */
#include "BrowserRun.h"

#include "ProcessUsage.h"

#include <QFile>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* StartPath = "/start.html";
constexpr const char* ShownTarget = "/shown";
// Compared with the whole recorded target: the page's showStatus sends "/status?" and the encoded
// code, and encodeURIComponent leaves letters and underscores as they are.
constexpr const char* WaitingTarget = "/status?WAIT_INSERT_CARD";
constexpr auto PageWait = 60s;
constexpr auto RequestPoll = 5ms;
constexpr auto ExitPoll = 100ms;
// Read a moment after the first frame, so that what a page does just after its load (the
// client's first status call among it) is in.
constexpr auto MemorySettling = 1s;
constexpr std::size_t OutputTailBytes = 2000;

const char StartPage[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Quillarine</title>
<style>
body { font-family: sans-serif; margin: 3em; }
h1 { color: #24527a; }
</style>
<script>
function tell(target) { fetch(target, {cache: "no-store"}); }
function showStatus(kind, code) {
    document.getElementById("status").textContent = code;
    tell("/status?" + encodeURIComponent(code));
}
window.addEventListener("DOMContentLoaded", function () {
    // Only the client lends the page a card reader.
    if (typeof cef !== "undefined")
        cef.quillarine.readEID("done.html", "/applet", "showStatus", "bench", "bench", "bench=1");
});
window.addEventListener("load", function () {
    // A callback for the second frame runs once the first has been drawn.
    requestAnimationFrame(function () { requestAnimationFrame(function () { tell("/shown"); }); });
});
</script>
</head>
<body>
<h1>Welcome to Quillarine</h1>
<p id="status">Starting the card reader&hellip;</p>
</body>
</html>
)";

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Writes the start page into the folder, and gives the server's configuration for it.
ServiceConfig ServingStartPage(const char* address, const QTemporaryDir& folder)
{
    QFile page(folder.filePath(QString::fromLatin1(StartPath).mid(1)));
    // sizeof counts the literal's closing zero byte, which is not written, hence the 1 taken off.
    if (!page.open(QIODevice::WriteOnly) || page.write(StartPage) != qint64(sizeof StartPage - 1))
        std::fprintf(stderr, "cannot write the start page in %s\n",
                     folder.path().toLocal8Bit().constData());
    return {.address = address, .port = 0, .plain = true, .pagesDir = folder.path().toStdString()};
}

} // namespace

// m_folder is declared ahead of m_service, so it exists when the page is written into it and is
// removed only after the service is gone.
StartPageServer::StartPageServer(const char* address)
    : m_service(ServingStartPage(address, m_folder))
{
    m_service.Start();
}

StartPageServer::~StartPageServer()
{
    m_service.Stop();
}

std::string StartPageServer::StartAddress() const
{
    return m_service.Url(StartPath);
}

// The list is cleared first, as a request left from an earlier run would pass for this one's
// first. The clock is read before the tree starts, so that process creation counts too. The
// program is kept by reference and must outlive the run.
BrowserRun::BrowserRun(const BrowserProgram& program, StartPageServer& server)
    : m_program(program)
    , m_service(server.Service())
{
    m_service.ClearRequests();
    m_started = Clock::now();
    m_tree.emplace(program.executable, program.arguments, program.environment, program.outputFile);
}

std::optional<StartFigures> BrowserRun::MeasureStart(std::string& problem)
{
    if (!m_tree->Started()) {
        problem = m_program.name + " did not start";
        return std::nullopt;
    }
    // The first request the server receives is the start page's; the wait ends at its
    // arrival, so that the time is the server's.
    const Clock::time_point deadline = Clock::now() + PageWait;
    // Waiting in slices of ExitPoll lets a program that has ended be noticed long before PageWait
    // is over.
    while (!m_service.WaitForRequests(1, ExitPoll)) {
        if (!m_tree->Runs() || Clock::now() > deadline) {
            problem = m_program.name + " asked for no page" + OutputTail();
            return std::nullopt;
        }
    }
    const Clock::time_point asked = Clock::now();
    const RecordedRequest first = m_service.Requests().front();
    if (first.Method() != "GET" || first.Target() != StartPath) {
        problem = m_program.name + " first asked for " + first.requestLine;
        return std::nullopt;
    }
    if (!WaitForGet(ShownTarget)) {
        problem = m_program.name + " never showed the start page" + OutputTail();
        return std::nullopt;
    }
    std::this_thread::sleep_for(MemorySettling);
    return StartFigures{.startMs = Milliseconds(asked - m_started),
                        .memoryMb = ProportionalMemoryMb(m_tree->Members())};
}

std::optional<double> BrowserRun::MeasureWaitingCpu(std::chrono::milliseconds window,
                                                    std::string& problem)
{
    if (!WaitForGet(WaitingTarget)) {
        problem = m_program.name + " never waited for a card" + OutputTail();
        return std::nullopt;
    }
    const std::map<pid_t, double> before = ProcessorSeconds(m_tree->Members());
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(window);
    const std::map<pid_t, double> after = ProcessorSeconds(m_tree->Members());
    const double elapsedSeconds = Milliseconds(Clock::now() - start) / 1000;
    // A tree that ended partway through the window would give too low a figure, so none is given.
    if (!m_tree->Runs()) {
        problem = m_program.name + " ended while it waited for a card" + OutputTail();
        return std::nullopt;
    }
    // For example, 0.25 processor seconds in 5 elapsed seconds give 5; a tree busy on two cores
    // gives about 200. The elapsed time is measured because sleep_for may last longer than the
    // window.
    return 100 * ProcessorSecondsBetween(before, after) / elapsedSeconds;
}

// Searches the whole list at each turn, so a GET that came before the call is found too. The list
// is read about every RequestPoll, the tree's state only once more than ExitPoll has passed.
bool BrowserRun::WaitForGet(const std::string& target) const
{
    const Clock::time_point deadline = Clock::now() + PageWait;
    for (Clock::time_point checked = Clock::now(); Clock::now() < deadline;) {
        for (const RecordedRequest& request : m_service.Requests()) {
            if (request.Method() == "GET" && request.Target() == target)
                return true;
        }
        if (Clock::now() - checked > ExitPoll) {
            if (!m_tree->Runs())
                return false;
            checked = Clock::now();
        }
        std::this_thread::sleep_for(RequestPoll);
    }
    return false;
}

std::string BrowserRun::OutputTail() const
{
    std::ifstream file(m_program.outputFile);
    const std::string output{std::istreambuf_iterator<char>(file), {}};
    if (output.empty())
        return {};
    // Of 5000 bytes, the last 2000 are kept, from offset 3000 on; shorter output is given whole.
    const std::size_t from = output.size() > OutputTailBytes ? output.size() - OutputTailBytes : 0;
    return "; its output ends:\n" + output.substr(from);
}
