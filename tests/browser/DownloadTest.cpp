/*
 * Checks how the browser saves a file that it cannot show, from the question for a name to the
 * finished file. A test serves a file of known content, loads an allowed page first and then the
 * file's address. The chooser set in the fixture stands in for the save dialog: it records the
 * suggested name and returns chosen. The outcome is read from the status texts and from a
 * temporary folder.
 */
#include "EventWait.h"
#include "LogCapture.h"
#include "PageServer.h"
#include "QtPrinters.h"
#include "TestWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString Complete = QStringLiteral("Download complete");

QByteArray Content(qsizetype size)
{
    // The letters repeat every 26 bytes, so a lost or misplaced block shows up as a difference
    // unless it is a multiple of 26 long.
    QByteArray content(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        content[i] = static_cast<char>('a' + i % 26);
    return content;
}

QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Downloads are offered as files the browser cannot show; the save dialog's answer is the
// test's.
class DownloadTest : public testing::Test
{
protected:
    DownloadTest()
    {
        // The chooser reads chosen when it is called, so a test can still change the answer after
        // the fixture is built.
        window.Browser().SetSaveFileChooser([this](const QString& suggestedName) {
            suggestedNames << suggestedName;
            return chosen;
        });
    }

    // Shows a page of the allowed origin, which alone may offer downloads.
    bool ShowPage()
    {
        pages.Write("index.html", "<html><body>Statements</body></html>");
        return window.Load(pages.Url("/index.html"));
    }

    // Offers the content as a download and waits until the status bar tells its end.
    bool Download(const QByteArray& content)
    {
        pages.Write("statement.bin", content);
        if (!ShowPage())
            return false;
        window.LoadUrl(pages.Url("/statement.bin"));
        return WaitUntil([&] { return window.StatusTexts().contains(Complete); }, 20s);
    }

    LogCapture log;
    PageServer pages{PageServer::Plain("127.0.0.2")};
    QTemporaryDir saved;
    TestWindow window{pages.Url("/")};
    // Uses saved, so it has to be declared after it.
    QString chosen = saved.filePath(QStringLiteral("kept.bin"));
    QStringList suggestedNames;
};

struct ProgressCase
{
    const char* name;
    qsizetype size;
    const char* progress;
};

class DownloadProgressTest : public DownloadTest, public testing::WithParamInterface<ProgressCase>
{
};

TEST_P(DownloadProgressTest, TheFileIsWrittenWhereChosenWithItsProgressInWholeKilobytes)
{
    const QByteArray content = Content(GetParam().size);
    ASSERT_TRUE(Download(content)) << window.StatusTexts().join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(suggestedNames, QStringList(QStringLiteral("statement.bin")));
    EXPECT_EQ(ReadFile(chosen), content);
    const QStringList texts = window.StatusTexts();
    EXPECT_EQ(texts.last(), Complete);
    // The last progress text carries the full size divided by 1000 and cut off: 999 bytes give 0,
    // 2500 give 2. In units of 1024, 300000 bytes would give 292 instead of 300.
    EXPECT_EQ(texts.filter(QStringLiteral("Downloading")).last(),
              QLatin1String(GetParam().progress));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DownloadProgressTest,
    testing::Values(ProgressCase{"under_a_thousand", 999, "Downloading ... 0 Kb"},
                    ProgressCase{"thousands_not_kibibytes", 2500, "Downloading ... 2 Kb"},
                    ProgressCase{"larger", 300000, "Downloading ... 300 Kb"}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

TEST_F(DownloadTest, AnExistingFileIsReplaced)
{
    // The old file is longer and in capitals, so a leftover tail or unreplaced bytes would fail
    // the comparison.
    QFile existing(chosen);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(Content(5000).toUpper());
    existing.close();

    const QByteArray content = Content(1200);
    ASSERT_TRUE(Download(content));
    EXPECT_EQ(ReadFile(chosen), content);
    // A single name in the folder also shows that no temporary or renamed copy stays behind.
    EXPECT_EQ(QDir(saved.path()).entryList(QDir::Files), QStringList(QStringLiteral("kept.bin")));
}

TEST_F(DownloadTest, ACancelledDialogWritesNothing)
{
    // An empty name is how the chooser reports a cancelled dialog.
    chosen.clear();
    pages.Write("statement.bin", Content(2500));
    ASSERT_TRUE(ShowPage());
    window.LoadUrl(pages.Url("/statement.bin"));
    ASSERT_TRUE(WaitUntil([&] { return !suggestedNames.isEmpty(); }, 20s));

    // Nothing announces that a download did not happen, so the test waits a while before it looks.
    RunEventsFor(1s);
    EXPECT_TRUE(QDir(saved.path()).isEmpty());
    EXPECT_TRUE(window.StatusTexts().filter(QStringLiteral("Download")).isEmpty());
}

} // namespace
