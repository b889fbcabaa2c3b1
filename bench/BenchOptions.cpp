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
    return std::max(1, parser.value(runs).toInt());
}
