// The debug log's throughput: the client's DebugLog writing lines against a plain loop that,
// for each line of the same length, makes the same removal of the file of two months back,
// opens the month's file for appending without following a link, asks whether it is a regular
// file of one name (the log's folder is shared with others, so every entry must), writes the
// line and closes the file.
#include "BenchOptions.h"
#include "ClassDebug.h"
#include "DebugLogEnvironment.h"
#include "Figures.h"

#include <QByteArrayList>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRuns = 30;
constexpr int LinesPerSample = 2000;

// Lines as a reading writes them; each differs from the one before, which the log would
// otherwise leave out.
QStringList Messages()
{
    QStringList messages;
    for (int line = 0; line < LinesPerSample; ++line)
        messages.append(QStringLiteral("Waiting for card in: Virtual PCD 00 00 (poll %1)")
                            .arg(QString::number(line)));
    return messages;
}

class LogBench
{
public:
    explicit LogBench(const QString& folder)
        : m_messages(Messages())
    {
        DebugLogEnvironment::SetFolder(folder);
        m_file = GetLogFileName();
        m_oldFile = QFile::encodeName(
            folder + QDate::currentDate().addMonths(-2).toString(QStringLiteral("/yyyy-MM-")) +
            QStringLiteral("quillarine.log"));
    }

    // Lines that are not counted: they warm the file system up and tell the length of the
    // client's lines, which the plain loop then writes.
    bool Prepare()
    {
        WriteClientLines();
        const qint64 lineLength = TakeFile() / LinesPerSample;
        if (lineLength < 2)
            return false;
        m_line = QByteArray(lineLength - 2, 'x') + "\r\n";
        return true;
    }

    std::optional<double> TimeClient()
    {
        const Clock::time_point start = Clock::now();
        WriteClientLines();
        return Rate(start);
    }

    std::optional<double> TimeFloor()
    {
        const QByteArray file = QFile::encodeName(m_file);
        const Clock::time_point start = Clock::now();
        for (int line = 0; line < LinesPerSample; ++line) {
            unlink(m_oldFile.constData());
            const int descriptor = open(
                file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
            if (descriptor < 0)
                return std::nullopt;
            struct stat status = {};
            const bool whole = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                               status.st_nlink == 1 &&
                               write(descriptor, m_line.constData(),
                                     static_cast<std::size_t>(m_line.size())) == m_line.size();
            close(descriptor);
            if (!whole)
                return std::nullopt;
        }
        return Rate(start);
    }

private:
    void WriteClientLines()
    {
        for (const QString& message : m_messages)
            DebugLog(message);
    }

    // The lines a second since the start, once they are all in the file, which then goes so
    // that the next sample starts without one.
    std::optional<double> Rate(Clock::time_point start)
    {
        const double rate =
            LinesPerSample / std::chrono::duration<double>(Clock::now() - start).count();
        if (TakeFile() < LinesPerSample * 2) {
            std::fprintf(stderr, "the lines did not all reach %s\n", qPrintable(m_file));
            return std::nullopt;
        }
        return rate;
    }

    // The file's size; the file is removed.
    qint64 TakeFile()
    {
        QFile file(m_file);
        const qint64 size = file.size();
        file.remove();
        return size;
    }

    const QStringList m_messages;
    QString m_file;
    QByteArray m_oldFile;
    QByteArray m_line;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const int runs = ParseBenchOptions(
        application, parser,
        QStringLiteral("Times the debug log against a plain open-append-close loop."), DefaultRuns);

    const QTemporaryDir folder;
    LogBench bench(folder.path());
    if (!folder.isValid() || !bench.Prepare()) {
        std::fprintf(stderr, "cannot write a debug log in a temporary folder\n");
        return 1;
    }
    PrintTableHeading();
    char figure[80];
    std::snprintf(figure, sizeof figure, "debug log, %d lines a run", LinesPerSample);
    const Comparison row{
        .figure = figure,
        .unit = "lines/s",
        .samples = Interleaved(
            runs, [&bench] { return bench.TimeClient(); }, [&bench] { return bench.TimeFloor(); }),
        .higherIsBetter = true};
    PrintComparison(row);
    return row.samples.client.empty() || row.samples.floor.empty() ? 1 : 0;
}
