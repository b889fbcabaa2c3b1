// The card work of an identification with address and photo: the client's card layer reading
// the identification's files from the virtual identity card, through the PC/SC daemon and the
// virtual reader, against a bare replay of the same connections and commands through
// pcsc-lite.
#include "BenchOptions.h"
#include "CardWork.h"
#include "DebugLogEnvironment.h"
#include "Figures.h"
#include "IdentityCard.h"
#include "VirtualCard.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRuns = 40;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::optional<double> TimeCardLayer()
{
    const Clock::time_point start = Clock::now();
    for (const EidFileKind kind : IdentificationFiles) {
        if (ReadWithCardLayer(kind).isEmpty()) {
            std::fprintf(stderr, "the card layer read nothing of file %d\n",
                         static_cast<int>(kind));
            return std::nullopt;
        }
    }
    return MillisecondsSince(start);
}

std::optional<double> TimeBareReplay(const std::vector<FileExchanges>& files)
{
    const Clock::time_point start = Clock::now();
    {
        BareCardReplay replay(VpcdSlot::ReaderName(0));
        if (!replay.Ready())
            return std::nullopt;
        for (const FileExchanges& file : files) {
            if (!replay.Replay(file))
                return std::nullopt;
        }
    }
    return MillisecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto [runs, pki] = ParsePkiBenchOptions(
        application,
        QStringLiteral("Times the card layer against bare pcsc-lite; needs a running pcscd with "
                       "the vpcd driver and an empty first reader."),
        DefaultRuns);

    // The card layer's log lines go to a folder of the run's own.
    const QTemporaryDir logFolder;
    DebugLogEnvironment::SetFolder(logFolder.path());

    VirtualCard card(
        std::make_unique<IdentityCard>(IdentityCardContent::Sample(pki.toStdString())));
    if (!InsertIntoEmptyReader(card))
        return 1;
    const std::optional<std::vector<FileExchanges>> files = RecordIdentificationExchanges(card);
    if (!files)
        return 1;

    char figure[80];
    std::snprintf(figure, sizeof figure, "card work of an identification: %zu files, %zu commands",
                  files->size(), CommandCount(*files));
    const Comparison row{
        .figure = figure,
        .unit = "ms",
        .samples = Interleaved(
            runs, [] { return TimeCardLayer(); }, [&files] { return TimeBareReplay(*files); }),
    };
    card.Remove();
    PrintTableHeading();
    PrintComparison(row);
    return row.samples.client.empty() || row.samples.floor.empty() ? 1 : 0;
}
