// The time from a card's insertion to the transaction page, for an identification with address
// and photo, through quillarine-read against the service counterpart and the virtual identity
// card. Prints its figures; it judges nothing.
#include "DemoService.h"
#include "Figures.h"
#include "IdentityCard.h"
#include "ProfileFile.h"
#include "ReadingTimes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// The help text of the runs option spells this number out, so the two must change together.
constexpr int DefaultRuns = 20;
// Appears in the printed note alone; a median above it does not change the exit status.
constexpr double TargetMs = 200;

// Prints one row of the table, the name padded to 40 columns so that the figures line up. The note
// follows the closing parenthesis directly, so it has to bring its own leading spaces.
void PrintSpread(const char* name, const std::vector<double>& values, const char* note = "")
{
    const Spread spread = SpreadOf(values);
    std::printf("  %-40s median %7.1f ms  (min %7.1f, max %7.1f)%s\n", name, spread.median,
                spread.min, spread.max, note);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times card readings through quillarine-read; needs a running pcscd with the vpcd "
        "driver and an empty first reader."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Number of readings (default 20)."),
                                        QStringLiteral("N"), QString::number(DefaultRuns));
    const QCommandLineOption pkiOption(
        QStringLiteral("pki"), QStringLiteral("Folder of the test PKI."), QStringLiteral("FOLDER"),
        QStringLiteral(QUILLARINE_PKI_DIR));
    parser.addOptions({runsOption, pkiOption});
    parser.process(application);
    // Text that is no number converts to 0, so "abc", "0" and "-3" all give one reading.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString pki = parser.value(pkiOption);

    // The tool in a folder of its own, whose ini file trusts the test CA.
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("quillarine-read"));
    // The settings are written once the copy has succeeded, to a file named after the tool with
    // ".ini" added, beside it in the temporary folder. That folder must last until the final
    // reading, as the tool is started from it.
    if (!QFile::copy(QStringLiteral(QUILLARINE_READ), tool) ||
        !ProfileFile(tool + QStringLiteral(".ini"))
             .WriteString(QStringLiteral("Installation"), QStringLiteral("CaBundle"),
                          pki + QStringLiteral("/server-ca.pem"))) {
        std::fprintf(stderr, "cannot prepare quillarine-read in %s\n",
                     folder.path().toLocal8Bit().constData());
        return 1;
    }

    DemoService service(
        ServiceConfig{.address = "127.0.0.24", .port = 443, .pkiDir = pki.toStdString()});
    // Started ahead of the first reading, because the tool is pointed at this service's address.
    service.Start();
    const QStringList arguments{QStringLiteral("--service"),
                                QString::fromStdString(service.Url("/applet")),
                                QStringLiteral("--timeout"), QStringLiteral("60")};
    const IdentityCardContent content = IdentityCardContent::Sample(pki.toStdString());

    std::vector<double> detection;
    std::vector<double> reading;
    std::vector<double> total;
    for (int run = 0; run < runs; ++run) {
        QString problem;
        const std::optional<ReadingTimes> times =
            TimeOneReading(tool, arguments, std::make_unique<IdentityCard>(content), problem);
        if (!times) {
            std::fprintf(stderr, "run %d: %s\n", run + 1, problem.toLocal8Bit().constData());
            // A failed reading is reported and dropped before anything is stored, so the three
            // lists stay equally long and the size of total is the number of readings that
            // succeeded.
            continue;
        }
        detection.push_back(times->detectionMs);
        reading.push_back(times->readingMs);
        // The two parts meet at the first card command, so their sum is the whole time: 700 ms and
        // 200 ms make 900 ms.
        total.push_back(times->detectionMs + times->readingMs);
    }
    service.Stop();

    std::printf("card insertion to transaction page, identification with address and photo, "
                "%zu of %d runs through quillarine-read\n",
                total.size(), runs);
    // With no successful reading there is nothing to take a median of, and the exit status tells
    // the caller so.
    if (total.empty())
        return 1;
    PrintSpread("insertion to first card command", detection);
    char target[48];
    // The note comes to 21 characters for a target of 200, well within the buffer; a longer one
    // would be cut off, not overrun it.
    std::snprintf(target, sizeof target, "  target under %.0f ms", TargetMs);
    PrintSpread("first card command to navigate", reading, target);
    PrintSpread("insertion to navigate", total);
    return 0;
}
