// The client's own process and files under faults: its render process killed, its log folder
// read-only or full, its machine store and settings files cut short, garbled or binary. The
// client keeps running, keeps what it can read, leaves what it cannot as it is, and reads the
// next card.
#include "ProgramCase.h"

#include "CardPresence.h"
#include "EventWait.h"
#include "MachineStore.h"
#include "VirtualCard.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString Id = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
const QString IniId = QStringLiteral("11111111-2222-3333-4444-555555555555");
// Zoom level 2, a little-endian double.
const QByteArray StoredZoom("\0\0\0\0\0\0\0\x40", 8);
const QByteArray GoodStore = "quillarine-machine-store 1\nid=string:\"{" + Id.toLatin1() +
                             "}\"\nzoomlevel=binary:0000000000000040\n";

class ProgramFaultTest : public ProgramCase
{
protected:
    void CloseAndExpectExitZero()
    {
        const std::optional<X11Session::WindowId> window =
            x11.WaitForWindow(client->processId(), MainTitle, 10s);
        ASSERT_TRUE(window);
        x11.RequestClose(*window);
        int exitCode = -1;
        ASSERT_TRUE(WaitForExit(*client, 30000, exitCode)) << "the client did not end";
        EXPECT_EQ(exitCode, 0);
    }
};

// The render process dies while the card is read: the reading reaches the service whole or not
// at all, it ends, and the reloaded start page reads the next card.
TEST_F(ProgramFaultTest, ARenderProcessKilledDuringAReadingEndsItAndTheNextOneWorks)
{
    pages.Write("index.html", ReadingPage("report('loaded');" + ReadEid));
    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("READING_CARD"), 60s)) << LogText();
    pages.Write("index.html", ReadingPage("report('loaded');"));
    ASSERT_TRUE(KillRenderProcesses()) << "no render process";

    const QString killed = QStringLiteral("The page's render process was killed");
    EXPECT_TRUE(WaitUntil([&] { return !log.Messages().filter(killed).isEmpty(); }, 30s))
        << LogText();
    // Finished before the render process died, or ended by its death.
    EXPECT_TRUE(WaitForLog(QStringLiteral("Cleaning thread"))) << LogText();
    ASSERT_TRUE(
        WaitUntil([&] { return pages.Reports().count(QStringLiteral("loaded")) == 2; }, 30s))
        << LogText();
    ASSERT_TRUE(Running());
    if (const auto identity = pages.Service().LastIdentityData()) {
        EXPECT_TRUE(identity->Accepted()) << identity->problem;
    }
    card->Remove();
    ASSERT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));

    ASSERT_TRUE(AttachToPage(pages.Url(QStringLiteral("/"))));
    ExpectTheNextReadingToWork();
}

// The log cannot tell of these faults: the case shows that nothing was written to it, and that
// the client reads one card after the other all the same.
class LogFolderFaultTest : public ProgramFaultTest
{
protected:
    void ExpectTwoReadingsWithoutALog()
    {
        StartClient();
        ASSERT_TRUE(pages.WaitForReport(QStringLiteral("loaded"), 60s));
        ASSERT_TRUE(AttachToPage(pages.Url(QStringLiteral("/"))));
        for (int reading = 1; reading <= 2; ++reading) {
            SCOPED_TRACE(reading);
            ExpectTheNextReadingToWork();
        }
        CloseAndExpectExitZero();
    }
    QStringList LogFiles() const
    {
        return QDir(install.BinaryFolder())
            .entryList({QStringLiteral("*.log")}, QDir::System | QDir::Files);
    }
};

TEST_F(LogFolderFaultTest, AReadOnlyLogFolderLeavesTheClientReadingCards)
{
    // Root writes whatever the permission bits say; a read-only bind mount holds for root too.
    // The client gets one in a mount namespace of its own.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "this machine gives no mount namespace (unshare --mount): "
                     << probe.readAllStandardError().toStdString();
    install.SetLauncher({QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("sh"),
                         QStringLiteral("-c"),
                         QStringLiteral("mount --bind \"$0\" \"$0\" && "
                                        "mount -o remount,bind,ro \"$0\" && exec \"$@\""),
                         install.BinaryFolder()});
    ExpectTwoReadingsWithoutALog();
    EXPECT_EQ(LogFiles(), QStringList());
}

TEST_F(LogFolderFaultTest, AFullLogLeavesTheClientReadingCards)
{
    const QString month = install.BinaryFolder() + QLatin1Char('/') +
                          QDate::currentDate().toString(QStringLiteral("yyyy-MM-")) +
                          QStringLiteral("quillarine.log");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), month));
    ExpectTwoReadingsWithoutALog();
    EXPECT_EQ(QFileInfo(month).symLinkTarget(), QStringLiteral("/dev/full"));
    EXPECT_EQ(LogFiles(), QStringList{QFileInfo(month).fileName()});
}

enum class Broken { Store, Ini, Options };

struct SettingsCase
{
    const char* what;
    Broken file;
    QByteArray content;
    // The store's content reads, so its id and zoom level are used and kept.
    bool storeReadable;
};

QByteArray Binary()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>((i * 7919 + i / 13) % 256));
    return bytes;
}

const SettingsCase SettingsCases[] = {
    {"store cut inside a value", Broken::Store, GoodStore.left(50), false},
    {"store cut after the id", Broken::Store, GoodStore.left(GoodStore.indexOf("zoomlevel")), true},
    {"store with a garbled type", Broken::Store, QByteArray(GoodStore).replace("string", "strinG"),
     false},
    {"store of binary bytes", Broken::Store, Binary(), false},
    {"empty store", Broken::Store, "", false},
    {"ini file cut inside its last line", Broken::Ini, "[Quillarine]\r\nfullscr", true},
    {"ini file with binary lines", Broken::Ini, "\r\n" + Binary() + "\r\n[Quillarine]\r\n", true},
    {"options.ini cut inside its last line", Broken::Options, "[Quillarine]\r\nProxyLog", true},
    {"options.ini of binary bytes", Broken::Options, Binary(), true},
};

// The languages the start address may name.
const char* const Languages[] = {"fr", "nl", "en"};

// The id in the start address that the client asked the service for.
QString StartAddressId(const PageServer& pages)
{
    for (const char* language : Languages) {
        for (const QString& target :
             pages.Gets(QStringLiteral("/%1/scripts/quillarine/").arg(QLatin1String(language))))
            return QUrlQuery(QUrl(target).query()).queryItemValue(QStringLiteral("guid"));
    }
    return {};
}

TEST_F(ProgramFaultTest, BrokenSettingsFilesLeaveTheClientStartingAndReading)
{
    for (const SettingsCase& test : SettingsCases) {
        SCOPED_TRACE(test.what);
        // The production environment's start address carries the terminal id.
        const QByteArray settings = "ProductionAddress=https://" + serviceAddress.toUtf8() +
                                    "/\r\n[Quillarine]\r\nid={" + IniId.toUtf8() + "}\r\n";
        WriteSettings(settings + (test.file == Broken::Ini ? test.content : QByteArray()));
        install.Folder().Write("opt/options.ini", test.file == Broken::Options
                                                      ? test.content
                                                      : "[Quillarine]\r\nProxyLogin=\r\n");
        install.Folder().Write("machine.store",
                               test.file == Broken::Store ? test.content : GoodStore);
        const QByteArray store = install.Folder().Read("machine.store");
        for (const char* language : Languages)
            pages.Write(
                QStringLiteral("%1/scripts/quillarine/index.html").arg(QLatin1String(language)),
                ReadingPage("report('loaded');"));
        pages.Service().ClearRequests();

        StartClient({QStringLiteral("loyalty")});
        ASSERT_TRUE(WaitUntil([&] { return !StartAddressId(pages).isEmpty(); }, 60s)) << LogText();
        EXPECT_EQ(StartAddressId(pages), test.storeReadable ? Id : IniId);
        const QString notice =
            test.file == Broken::Store
                ? QStringLiteral("The machine store %1 cannot be read").arg(install.StoreFileName())
                : QStringLiteral("The settings file %1 is read in part: ")
                      .arg(test.file == Broken::Ini ? install.IniFileName()
                                                    : install.Folder().Path("opt/options.ini"));
        const bool noticed = test.file != Broken::Store || !test.storeReadable;
        EXPECT_EQ(log.Messages().filter(notice).size(), noticed ? 1 : 0) << LogText();

        ASSERT_TRUE(AttachToPage(pages.Url(QStringLiteral("/"))));
        ExpectTheNextReadingToWork();
        CloseAndExpectExitZero();

        if (test.storeReadable) {
            const MachineStore kept(install.StoreFileName());
            EXPECT_EQ(kept.ReadString(QStringLiteral("id")), QLatin1Char('{') + Id + '}');
            if (test.file != Broken::Store) {
                EXPECT_EQ(kept.ReadBinary(QStringLiteral("zoomlevel")), StoredZoom);
            }
        } else {
            EXPECT_EQ(install.Folder().Read("machine.store"), store);
        }
        QFile::remove(install.Folder().Path("opt/bin/") +
                      QDate::currentDate().toString(QStringLiteral("yyyy-MM-")) +
                      QStringLiteral("quillarine.log"));
    }
}

} // namespace
