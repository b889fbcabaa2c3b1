/*
 * Sets up the command line of the bench programs in two layers: ParsePkiBenchOptions adds its own
 * option, then ParseBenchOptions adds the common ones and processes the line, so a program's own
 * options must be added before that call.
 */
#include "BenchOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>

int ParseBenchOptions(const QCoreApplication& application, QCommandLineParser& parser,
                      const QString& description, int defaultRuns)
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption runs(
        QStringLiteral("runs"),
        QStringLiteral("Number of runs (default %1).").arg(QString::number(defaultRuns)),
        QStringLiteral("N"), QString::number(defaultRuns));
    parser.addOption(runs);
    parser.process(application);
    // toInt gives 0 for text that is no number, so "abc", "0" and "-3" all come out as one run.
    return std::max(1, parser.value(runs).toInt());
}

PkiBenchOptions ParsePkiBenchOptions(const QCoreApplication& application,
                                     const QString& description, int defaultRuns)
{
    QCommandLineParser parser;
    const QCommandLineOption pki(QStringLiteral("pki"), QStringLiteral("Folder of the test PKI."),
                                 QStringLiteral("FOLDER"), QStringLiteral(QUILLARINE_PKI_DIR));
    parser.addOption(pki);
    const int runs = ParseBenchOptions(application, parser, description, defaultRuns);
    return {runs, parser.value(pki)};
}
