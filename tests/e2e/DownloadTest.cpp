// Downloads through the real client: only a page of an allowed origin starts one, and the
// kiosk saves it into the user's downloads folder and nowhere else.
#include "ClientFixture.h"
#include "EventWait.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// 14 + 2500 = 2514 bytes, compared whole with the saved file.
const QByteArray Statement = "E2E statement " + QByteArray(2500, 's');

// The foreign page reports before it asks for the file, so the test knows the page was reached
// even though no download follows.
TEST_F(ClientTest, ADownloadOfferedByAPageOfAnotherOriginIsRefused)
{
    PageServer foreign(Tls("127.0.0.5"));
    foreign.Write("statement.bin", Statement);
    foreign.Write("foreign.html",
                  ReadingPage("report('offering'); location.href = 'statement.bin';"));
    pages.Write("index.html",
                ReadingPage("location.href = '" + foreign.Url("/foreign.html").toUtf8() + "';"));
    StartClient();
    ASSERT_TRUE(foreign.WaitForReport(QStringLiteral("offering"), 60s));

    EXPECT_TRUE(WaitForLog(
        QStringLiteral("Download refused: the page origin https://127.0.0.5:443 is not allowed")))
        << LogText();
    // The refusal is already logged here, so a dialog or a file would mean that the download went
    // on in spite of it.
    EXPECT_TRUE(x11.Windows(client->processId(), QStringLiteral("Save As")).empty());
    EXPECT_TRUE(QDir(workFolder.Path()).entryList(QDir::Files).isEmpty());
}

// The kiosk's start page offers a download; its user confirms the name the dialog offers.
class KioskDownloadTest : public ClientTest
{
protected:
    KioskDownloadTest()
    {
        // The home folder is shared by the tests of this program. A folder left by an earlier one
        // would hide whether the client makes it, and an old file could pass for a new download.
        downloads.removeRecursively();
        pages.Write("statement.bin", Statement);
        pages.Write("index.html", ReadingPage("location.href = 'statement.bin';"));
    }

    ~KioskDownloadTest() override { downloads.removeRecursively(); }

    // Returns void because ASSERT_TRUE leaves the function without a value. A failure in it is
    // recorded, but ends this method only, not the test that called it.
    void SaveUnderTheOfferedName()
    {
        StartClient({QStringLiteral("connect"), QStringLiteral("demo")});
        const std::optional<X11Session::WindowId> dialog =
            x11.WaitForWindow(client->processId(), QStringLiteral("Save As"), 60s);
        ASSERT_TRUE(dialog) << "no save dialog";
        x11.PressKey(*dialog, "Return");
    }

    QString Saved() const { return downloads.filePath(QStringLiteral("statement.bin")); }

    // The client's home is the test's.
    QDir downloads{QDir::home().filePath(QStringLiteral("Downloads"))};
};

TEST_F(KioskDownloadTest, TheFileGoesIntoTheDownloadsFolderMadeForIt)
{
    SaveUnderTheOfferedName();

    EXPECT_TRUE(WaitUntil(
        [&] {
            QFile file(Saved());
            return file.open(QIODevice::ReadOnly) && file.readAll() == Statement;
        },
        30s))
        << LogText();
    EXPECT_TRUE(QDir(workFolder.Path()).entryList(QDir::Files).isEmpty());
}

// The offered name already exists in the downloads folder as a link to a file in the work folder,
// so saving under it would write outside.
TEST_F(KioskDownloadTest, ANameThatLinksOutOfTheFolderIsRefused)
{
    workFolder.Write("outside.bin", "kept");
    // The constructor has removed the folder, and a link can only be made in one that exists; "."
    // makes the folder itself.
    ASSERT_TRUE(downloads.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(QFile::link(workFolder.Path("outside.bin"), Saved()));
    SaveUnderTheOfferedName();

    EXPECT_TRUE(WaitForLog(QStringLiteral("Download refused: %1 is not a file of the downloads "
                                          "folder %2")
                               .arg(Saved(), downloads.path())))
        << LogText();
    // Leaves time for a late write to show, since the log entry alone does not prove that the
    // linked file was left as it was.
    RunEventsFor(2s);
    EXPECT_EQ(workFolder.Read("outside.bin"), "kept");
}

} // namespace
