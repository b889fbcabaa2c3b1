// The browser rows: the client's start to the GET of its start page and the memory of its
// process tree once the page shows, each against a minimal Qt WebEngine view showing the same
// page, and the client's processor time while it waits for a card. Every run starts a fresh
// process on the display. Prints its rows; it judges nothing.
#include "BenchOptions.h"
#include "BrowserInstallation.h"
#include "BrowserRun.h"
#include "Figures.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <X11/Xlib.h>

#include <cstdio>

namespace {

constexpr int DefaultRuns = 10;
constexpr auto CpuWindow = std::chrono::seconds(5);
constexpr const char* ServerAddress = "127.0.0.31";

void Complain(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The client stops looking for a card after minutes without input, so every run starts
// as if someone had just touched the display. False when the display cannot be reached.
bool ResetIdleTime(const QByteArray& display)
{
    Display* connection = XOpenDisplay(display.constData());
    if (!connection)
        return false;
    XResetScreenSaver(connection);
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}

// Prints the rows; 1 when nothing could be measured. A tree whose run ends in an exception is
// killed as the exception leaves it.
int MeasureAndPrint(const QByteArray& display, int runs)
{
    StartPageServer server(ServerAddress);
    const BrowserInstallation installation(display, server.StartAddress());
    if (!installation.Ready())
        return 1;
    const BrowserProgram client = installation.Client();
    const BrowserProgram view = installation.MinimalView();

    std::vector<double> clientMemory;
    std::vector<double> viewMemory;
    std::vector<double> waitingCpu;
    const auto measure = [&](const BrowserProgram& program, std::vector<double>& memory,
                             std::vector<double>* cpu) -> std::optional<double> {
        ResetIdleTime(display);
        BrowserRun run(program, server);
        std::string problem;
        const std::optional<StartFigures> figures = run.MeasureStart(problem);
        if (!figures) {
            Complain(problem);
            return std::nullopt;
        }
        memory.push_back(figures->memoryMb);
        if (cpu) {
            if (const std::optional<double> percent = run.MeasureWaitingCpu(CpuWindow, problem))
                cpu->push_back(*percent);
            else
                Complain(problem);
        }
        return figures->startMs;
    };
    const Measurement clientRun = [&] { return measure(client, clientMemory, &waitingCpu); };
    const Measurement viewRun = [&] { return measure(view, viewMemory, nullptr); };

    // An uncounted round: the first start of either program reads the engine from the disk.
    Interleaved(1, clientRun, viewRun);
    clientMemory.clear();
    viewMemory.clear();
    waitingCpu.clear();
    const PairedSamples starts = Interleaved(runs, clientRun, viewRun);

    PrintTableHeading();
    PrintComparison({.figure = "browser: process start to the GET of the start page",
                     .unit = "ms",
                     .samples = starts});
    PrintComparison({.figure = "browser: memory of the process tree, page shown (PSS)",
                     .unit = "MB",
                     .samples = {clientMemory, viewMemory}});
    PrintFigure("browser: CPU of the process tree waiting for a card", "% core", waitingCpu);
    return starts.client.empty() && starts.floor.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption displayOption(
        QStringLiteral("display"), QStringLiteral("X display (default: $DISPLAY)."),
        QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    parser.addOption(displayOption);
    const int runs = ParseBenchOptions(
        application, parser,
        QStringLiteral("Measures the client's start, memory and processor time while it waits for "
                       "a card, against a minimal Qt WebEngine view; needs an X display and a "
                       "running pcscd with empty readers."),
        DefaultRuns);
    const QByteArray display = parser.value(displayOption).toLocal8Bit();

    if (display.isEmpty() || !ResetIdleTime(display)) {
        Complain("no X display to run on: give --display");
        return 1;
    }
    if (!ProcessTree::BecomeOwnerOfTrees())
        return 1;
    try {
        return MeasureAndPrint(display, runs);
    } catch (const std::exception& error) {
        Complain(std::string("cannot measure: ") + error.what());
        return 1;
    }
}
