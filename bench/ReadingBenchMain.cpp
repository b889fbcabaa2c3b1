// The time from a card's insertion to the transaction page, for an identification with address
// and photo, through quillarine-read against the service counterpart and the virtual identity
// card, with the card put in at a random moment of the tool's poll. From the first card command
// on, the reading is set against its floor: a bare replay of the same card work through
// pcsc-lite and the same two posts through libcurl.
#include "BarePost.h"
#include "BenchOptions.h"
#include "CardWork.h"
#include "DebugLogEnvironment.h"
#include "DemoService.h"
#include "Figures.h"
#include "IdentityCard.h"
#include "KioskInstall.h"
#include "ReadingTimes.h"
#include "VirtualCard.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRuns = 20;
// One period of the worker's poll: a wait of up to a second for a card, then a pause of half a
// second.
constexpr std::chrono::milliseconds PollPeriod{1500};

// The service's record of the hello and the data message of a reading.
constexpr std::size_t ReadingPosts = 2;

// The client's reading, and what the floor needs to do the same work.
class ReadingBench
{
public:
    ReadingBench(QString tool, const QString& pki, DemoService& service)
        : m_tool(std::move(tool))
        , m_content(IdentityCardContent::Sample(pki.toStdString()))
        , m_caFile((pki + QStringLiteral("/server-ca.pem")).toStdString())
        , m_service(service)
        , m_arguments{QStringLiteral("--service"), QString::fromStdString(service.Url("/applet")),
                      QStringLiteral("--timeout"), QStringLiteral("60")}
    {}

    // Records what the floor replays: the card layer's exchanges with the card, and the posts
    // of a reading that is not counted.
    bool Prepare()
    {
        {
            VirtualCard card(std::make_unique<IdentityCard>(m_content));
            if (!InsertIntoEmptyReader(card))
                return false;
            std::optional<std::vector<FileExchanges>> files = RecordIdentificationExchanges(card);
            if (!files)
                return false;
            m_files = std::move(*files);
        }
        m_service.ClearRequests();
        if (!TimeClient())
            return false;
        m_posts = m_service.Requests();
        m_detection.clear();
        m_status.clear();
        if (m_posts.size() != ReadingPosts) {
            std::fprintf(stderr, "a reading made %zu requests, not %zu\n", m_posts.size(),
                         ReadingPosts);
            return false;
        }
        return true;
    }

    std::optional<double> TimeClient()
    {
        QString problem;
        const std::chrono::milliseconds delay{
            std::uniform_int_distribution<long>(0, PollPeriod.count() - 1)(m_random)};
        const std::optional<ReadingTimes> times = TimeOneReading(
            m_tool, m_arguments, std::make_unique<IdentityCard>(m_content), delay, problem);
        if (!times) {
            std::fprintf(stderr, "quillarine-read: %s\n", qPrintable(problem));
            return std::nullopt;
        }
        m_detection.push_back(times->detectionMs);
        m_status.push_back(times->statusMs);
        return times->readingMs;
    }

    // From the first card command to the answer to the data message.
    std::optional<double> TimeFloor()
    {
        std::atomic<Clock::rep> firstCommand{0};
        VirtualCard card(std::make_unique<IdentityCard>(m_content));
        card.OnExchange([&firstCommand](const Exchange&) {
            Clock::rep none = 0;
            firstCommand.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        });
        if (!InsertIntoEmptyReader(card) || !BareReading())
            return std::nullopt;
        const Clock::time_point end = Clock::now();
        const Clock::time_point start{Clock::duration(firstCommand.load())};
        return std::chrono::duration<double, std::milli>(end - start).count();
    }

    std::size_t Commands() const { return CommandCount(m_files); }
    const std::vector<double>& Detection() const { return m_detection; }
    const std::vector<double>& Status() const { return m_status; }

private:
    // The identity file, the hello, the address and the photo, the data message: the order of
    // the identification flow.
    bool BareReading()
    {
        BareCardReplay replay(m_reader);
        return replay.Ready() && replay.Replay(m_files.at(0)) && Post(m_posts.at(0)) &&
               replay.Replay(m_files.at(1)) && replay.Replay(m_files.at(2)) && Post(m_posts.at(1));
    }

    bool Post(const RecordedRequest& request)
    {
        return PostAsRecorded(m_service.Url(request.Target()), request, m_caFile);
    }

    const QString m_tool;
    const IdentityCardContent m_content;
    const std::string m_caFile;
    const std::string m_reader = VpcdSlot::ReaderName(0);
    DemoService& m_service;
    const QStringList m_arguments;
    std::mt19937 m_random{std::random_device{}()};
    std::vector<FileExchanges> m_files;
    std::vector<RecordedRequest> m_posts;
    std::vector<double> m_detection;
    std::vector<double> m_status;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto [runs, pki] = ParsePkiBenchOptions(
        application,
        QStringLiteral("Times card readings through quillarine-read; needs a running pcscd with "
                       "the vpcd driver and an empty first reader."),
        DefaultRuns);

    // The tool in a folder of its own, whose ini file trusts the test CA and where its log
    // stays; the card layer's log lines of the recording go there too.
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("quillarine-read"));
    if (!InstallTrustingCa(QStringLiteral(QUILLARINE_READ), tool,
                           pki + QStringLiteral("/server-ca.pem")))
        return 1;
    DebugLogEnvironment::SetFolder(folder.path());

    DemoService service(
        ServiceConfig{.address = "127.0.0.26", .port = 443, .pkiDir = pki.toStdString()});
    service.Start();
    ReadingBench bench(tool, pki, service);
    if (!bench.Prepare()) {
        std::fprintf(stderr, "cannot record a reading to replay\n");
        return 1;
    }
    const Comparison row{
        .figure = "reading: first card command to transaction page",
        .unit = "ms",
        .samples = Interleaved(
            runs, [&bench] { return bench.TimeClient(); }, [&bench] { return bench.TimeFloor(); })};
    service.Stop();

    PrintTableHeading();
    PrintComparison(row);
    PrintFigure("reading: insertion to first card command", "ms", bench.Detection());
    PrintFigure("reading: insertion to status READING_CARD", "ms", bench.Status());
    std::printf("\nThe card goes in at a random moment of quillarine-read's poll, so the insertion "
                "figures spread over its period: their maximum is bounded by the worker's wait "
                "of up to 1 s for a card and its pause of 0.5 s after it, and by the PC/SC "
                "daemon's own poll of the reader, which stay. The floor of the reading replays "
                "its %zu card commands bare through pcsc-lite and posts its two messages through "
                "libcurl, a fresh handle each.\n",
                bench.Commands());
    return row.samples.client.empty() || row.samples.floor.empty() ? 1 : 0;
}
