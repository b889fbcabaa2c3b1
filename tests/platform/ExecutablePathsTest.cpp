/*
 * Checks the paths a program reports for itself by running a small printer program from places the
 * test chooses. The fixture copies the printer into a temporary folder, a test starts the copy,
 * and ExpectReported compares the three lines it prints with what Expected derives from the copy's
 * path. One test asks the functions directly, for the test binary itself.
 */
#include "ExecutablePaths.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Printer = QStringLiteral(PRINT_EXECUTABLE_PATHS);

struct Reported
{
    QString path;
    QString folder;
    QString iniFile;
};

Reported Expected(const QString& path, const QString& iniName)
{
    // For "/t/bin/client.exe" and "client.ini" this gives the folder "/t/bin/" and the ini file
    // "/t/bin/client.ini".
    const QString folder = QFileInfo(path).path() + QLatin1Char('/');
    return {path, folder, folder + iniName};
}

void ExpectReported(QProcess& program, const Reported& expected)
{
    ASSERT_TRUE(program.waitForFinished());
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Guards the indexing below; the printer's error output tells why lines are missing.
    ASSERT_GE(lines.size(), 3) << program.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], expected.path);
    EXPECT_EQ(lines[1], expected.folder);
    EXPECT_EQ(lines[2], expected.iniFile);
}

class ExecutablePathsTest : public ::testing::Test
{
protected:
    QString Installed(const QString& relativePath) const
    {
        const QString path = m_folder.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy carries the permissions over, so the copy can be executed.
        EXPECT_TRUE(QFile::copy(Printer, path));
        return path;
    }

    QTemporaryDir m_folder;
};

TEST_F(ExecutablePathsTest, ThisProgramsOwnFolder)
{
    const QString folder = QStringLiteral(TEST_BINARY_FOLDER "/");
    EXPECT_EQ(ExecutablePaths::ExecutableFolder(), folder);
    EXPECT_EQ(ExecutablePaths::ExecutablePath(),
              folder + QStringLiteral("platform_ExecutablePaths"));
    EXPECT_EQ(ExecutablePaths::IniFileName(),
              folder + QStringLiteral("platform_ExecutablePaths.ini"));
}

TEST_F(ExecutablePathsTest, IniFileReplacesTheLastExtension)
{
    // Covers a space and a non-ASCII letter in the path, two dots of which only the last part is
    // replaced, and no extension at all.
    const std::pair<const char*, const char*> cases[] = {
        {"Program Files/caf\xC3\xA9/client.exe", "client.ini"},
        {"bin/client.v2.exe", "client.v2.ini"},
        {"bin/quillarine", "quillarine.ini"},
    };
    for (const auto& [relativePath, iniName] : cases) {
        SCOPED_TRACE(relativePath);
        const QString path = Installed(QString::fromUtf8(relativePath));
        QProcess program;
        program.start(path, {});
        ExpectReported(program, Expected(path, QLatin1String(iniName)));
    }
}

TEST_F(ExecutablePathsTest, StartedThroughALinkGivesTheProgramsOwnPlace)
{
    const QString path = Installed(QStringLiteral("opt/client.exe"));
    const QString link = m_folder.filePath(QStringLiteral("client"));
    ASSERT_TRUE(QFile::link(path, link));
    QProcess program;
    program.start(link, {});
    ExpectReported(program, Expected(path, QStringLiteral("client.ini")));
}

TEST_F(ExecutablePathsTest, ProgramRemovedWhileRunningKeepsItsPlace)
{
    const QString path = Installed(QStringLiteral("client.exe"));
    QProcess program;
    // The printer has to be running still when its file is removed; the line written below lets it
    // go on.
    program.start(path, {QStringLiteral("--wait")});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QFile::remove(path));
    program.write("go\n");
    ExpectReported(program, Expected(path, QStringLiteral("client.ini")));
}

} // namespace
