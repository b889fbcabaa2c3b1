#include "ReadToolRun.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

ToolRun RunReadTool(const QString& program, const QStringList& arguments, const QByteArray& input,
                    InputEnd end)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    if (end == InputEnd::Closed)
        process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(90000));
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromLocal8Bit(process.readAllStandardOutput())
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}
