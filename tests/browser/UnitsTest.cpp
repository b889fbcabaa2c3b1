#include "AlertLog.h"
#include "BrowserProxy.h"
#include "DownloadFolder.h"
#include "ExecutablePaths.h"
#include "ExtensionSource.h"
#include "InstallationSettings.h"
#include "OriginPolicy.h"
#include "ProfileFile.h"
#include "QtPrinters.h"
#include "TestDebugLog.h"
#include "ZoomScale.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The ini file beside the test executable, emptied for each test.
class IniTest : public testing::Test
{
protected:
    // Removed before the test as well as after it, so that a file left by a run that broke off
    // does not count.
    IniTest() { QFile::remove(ExecutablePaths::IniFileName()); }
    ~IniTest() override { QFile::remove(ExecutablePaths::IniFileName()); }

    void Set(const char* section, const char* key, const QString& value)
    {
        // A failed ASSERT leaves only this helper; the test that called it is marked as failed but
        // goes on.
        ASSERT_TRUE(ini.WriteString(QLatin1String(section), QLatin1String(key), value));
    }

    ProfileFile ini{ExecutablePaths::IniFileName()};
};

// An alert, or the end of the hours (origin "due" or "now"), a number of seconds in.
struct AlertStep
{
    qint64 second;
    const char* origin;
    const char* message = "";
};

struct AlertCase
{
    const char* name;
    std::vector<AlertStep> steps;
    std::vector<std::string> written;
};

void PrintTo(const AlertCase& alertCase, std::ostream* out)
{
    *out << alertCase.name;
}

// The start page's origin is the only one allowed; the log is a folder's of the test's own, on
// a clock of its own.
class AlertLogTest : public IniTest, public testing::WithParamInterface<AlertCase>
{
protected:
    std::vector<std::string> Written() const
    {
        std::vector<std::string> messages;
        for (const QString& message : log.Messages())
            messages.push_back(message.toStdString());
        return messages;
    }

    const QDateTime start{QDate(2014, 2, 14), QTime(9, 5, 7)};
    TestDebugLog log{start};
};

TEST_P(AlertLogTest, AllowedPagesAlertsAreNamedAndOthersCountedOncePerOriginAndHour)
{
    const OriginPolicy origins(QStringLiteral("https://kiosk.example/start"));
    PageLogBudget budget;
    AlertLog alerts(origins, budget);
    for (const AlertStep& step : GetParam().steps) {
        log.now = start.addSecs(step.second);
        const QLatin1String origin(step.origin);
        if (origin == QLatin1String("due"))
            alerts.EndHours(PageLogBudget::Ending::Due);
        else if (origin == QLatin1String("now"))
            alerts.EndHours(PageLogBudget::Ending::Now);
        else
            alerts.Alert(QUrl(origin), QString::fromUtf8(step.message));
    }
    EXPECT_EQ(Written(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, AlertLogTest,
    testing::Values(AlertCase{"AnAllowedPagesAlertIsNamedAsOne",
                              {{0, "https://kiosk.example", "Status = Idle."},
                               {1, "https://kiosk.example:443", "100% %1 done"}},
                              {"Alert of https://kiosk.example:443: Status = Idle.",
                               "Alert of https://kiosk.example:443: 100% %1 done"}},
                    AlertCase{"AnotherOriginsAlertsAreCountedUntilTheHourIsOver",
                              {{0, "https://other.example", "Status = Idle."},
                               {10, "https://other.example", "again"},
                               {20, "https://other.example", "and again"},
                               {3599, "due"},
                               {3600, "due"},
                               {3700, "due"}},
                              {"Alerts of https://other.example:443 dropped: 3 in the last hour"}},
                    AlertCase{"EachOriginHasItsOwnHour",
                              {{0, "https://other.example", "a"},
                               {1800, "https://third.example:8443", "b"},
                               {1801, "https://third.example:8443", "c"},
                               {3600, "due"},
                               {3700, "https://kiosk.example", "ours"},
                               {5400, "due"}},
                              {"Alerts of https://other.example:443 dropped: 1 in the last hour",
                               "Alert of https://kiosk.example:443: ours",
                               "Alerts of https://third.example:8443 dropped: 2 in the last hour"}},
                    AlertCase{"AnAlertOfTheNextHourEndsTheHourBefore",
                              {{0, "https://other.example", "a"},
                               {1, "https://other.example", "b"},
                               {3601, "https://other.example", "c"},
                               {3602, "now"}},
                              {"Alerts of https://other.example:443 dropped: 2 in the last hour",
                               "Alerts of https://other.example:443 dropped: 1 in the last hour"}},
                    AlertCase{"AFrameWithoutAnOriginIsCountedAsNull",
                              {{0, "", "a"}, {1, "data:text/html,x", "b"}, {2, "now"}},
                              {"Alerts of null dropped: 2 in the last hour"}}),
    [](const testing::TestParamInfo<AlertCase>& info) { return info.param.name; });

TEST(ExtensionSourceTest, TheTextIsTheOnePagesAreWrittenAgainst)
{
    const QString text = ExtensionSource::Text();
    EXPECT_EQ(ExtensionSource::Name(), QStringLiteral("v8/test"));
    // The size counts UTF-16 units and the hash covers the UTF-8 bytes, so any edit of the text,
    // even in its white space, fails here.
    EXPECT_EQ(text.size(), 513);
    EXPECT_EQ(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex(),
              "9812c68aea8cbe6809765e9dd6f4e78b91296b61f6afa1d7c4715c270516df47");
}

class ProxyChoiceTest : public IniTest
{
protected:
    // The application proxy belongs to the whole process and would otherwise carry over into later
    // tests.
    ~ProxyChoiceTest() override { QNetworkProxy::setApplicationProxy(QNetworkProxy()); }
};

TEST_F(ProxyChoiceTest, AnyProxyTextSendsEverythingToTheProxyHostOnPort80)
{
    Set("Installation", "ProxyHost", QStringLiteral("gateway.example"));
    // The text "0" must turn the proxy on too: it is not read as a number or a switch.
    Set("Quillarine", "proxy", QStringLiteral("0"));
    ChooseProxy();
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), QStringLiteral("gateway.example"));
    EXPECT_EQ(proxy.port(), 80);
}

TEST_F(ProxyChoiceTest, NoProxyTextLeavesTheChoiceAsItWas)
{
    // Differs in type, host and port from what the test above expects, so both a reset and a newly
    // set proxy would show.
    const QNetworkProxy before(QNetworkProxy::Socks5Proxy, QStringLiteral("before.example"), 1080);
    QNetworkProxy::setApplicationProxy(before);
    Set("Quillarine", "proxy", QString());
    ChooseProxy();
    EXPECT_EQ(QNetworkProxy::applicationProxy(), before);
}

// A downloads folder beside another folder, with a link out of it, a dangling one and a
// subfolder; names are relative to the parent of both.
TEST(DownloadFolderTest, HoldsOnlyANameRightInTheFolderThatIsNeitherLinkNorFolder)
{
    QTemporaryDir parent;
    const QDir root(parent.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("downloads/sub")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("home")));
    QFile existing(root.filePath(QStringLiteral("downloads/old.bin")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("home")),
                            root.filePath(QStringLiteral("downloads/out"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("home/.profile")),
                            root.filePath(QStringLiteral("downloads/link.bin"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("downloads")),
                            root.filePath(QStringLiteral("alias"))));
    const DownloadFolder folder(root.filePath(QStringLiteral("downloads")));

    const std::pair<const char*, bool> cases[] = {
        {"downloads/statement.bin", true},
        {"downloads/old.bin", true},
        {"downloads/sub/../statement.bin", true},
        {"alias/statement.bin", true},
        {"home/statement.bin", false},
        {"downloads/../home/statement.bin", false},
        {"downloads/..", false},
        {"downloads/sub", false},
        {"downloads/sub/statement.bin", false},
        {"downloads/out/statement.bin", false},
        {"downloads/link.bin", false},
        {"downloads", false},
        {"downloads/.profile", false},
        {"downloads/.bin", false},
    };
    for (const auto& [name, held] : cases)
        EXPECT_EQ(folder.Holds(root.filePath(QLatin1String(name))), held) << name;
    EXPECT_FALSE(DownloadFolder(root.filePath(QStringLiteral("missing")))
                     .Holds(root.filePath(QStringLiteral("missing/statement.bin"))));
}

// An environment variable set for the object's life.
class SetEnvironment
{
public:
    SetEnvironment(const char* name, const QString& value)
        : m_name(name)
        , m_saved(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~SetEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    SetEnvironment(const SetEnvironment&) = delete;
    SetEnvironment& operator=(const SetEnvironment&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// A desktop without its user folders names the home folder as the downloads location.
TEST(DownloadFolderTest, IsNeverTheHomeFolderItself)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    dirs.close();
    const SetEnvironment homeFolder("HOME", home.path());
    const SetEnvironment config("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")));
    ASSERT_EQ(QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                  .canonicalFilePath(),
              QFileInfo(home.path()).canonicalFilePath());

    EXPECT_EQ(DownloadFolder().Path(), QDir(home.path()).filePath(QStringLiteral("Downloads")));
}

TEST(DownloadFolderTest, IsMadeWhereMissing)
{
    QTemporaryDir parent;
    // The parent "a" is missing too, so Make has to create the whole path.
    const DownloadFolder folder(QDir(parent.path()).filePath(QStringLiteral("a/Downloads")));
    EXPECT_TRUE(folder.Make());
    EXPECT_TRUE(QFileInfo(folder.Path()).isDir());
    // A folder that is already there counts as made.
    EXPECT_TRUE(folder.Make());
}

TEST(ZoomScaleTest, LevelsAreStepsOfTwentyPercent)
{
    for (int level = -7; level <= 8; ++level) {
        EXPECT_NEAR(ZoomScale::FactorOf(level), std::pow(1.2, level), 1e-12) << level;
        EXPECT_EQ(ZoomScale::LevelOf(ZoomScale::FactorOf(level)), level) << level;
    }
    // A factor between two steps gives a fractional level: 2 + ln 1.01 / ln 1.2 = 2.05458.
    EXPECT_NEAR(ZoomScale::LevelOf(1.2 * 1.2 * 1.01), 2.05458, 1e-5);
}

TEST(ZoomScaleTest, OnlyLevelsBetweenAQuarterAndFiveTimesAreShown)
{
    // The limits apply to the factor: level 8 is about 4.30 and level 9 about 5.16, level -7 about
    // 0.279 and level -8 about 0.233.
    EXPECT_TRUE(ZoomScale::IsShowable(8));
    EXPECT_FALSE(ZoomScale::IsShowable(9));
    EXPECT_TRUE(ZoomScale::IsShowable(-7));
    EXPECT_FALSE(ZoomScale::IsShowable(-8));
    // The nearest showable level lies on the limit itself and need not be whole: factor 5 is at
    // about level 8.83.
    EXPECT_DOUBLE_EQ(ZoomScale::FactorOf(ZoomScale::NearestShowable(40)), 5.0);
    EXPECT_DOUBLE_EQ(ZoomScale::FactorOf(ZoomScale::NearestShowable(-40)), 0.25);
    EXPECT_EQ(ZoomScale::NearestShowable(3.5), 3.5);
    // NaN fails every comparison, so a plain clamp would let it through; level 0, factor 1, is
    // expected instead.
    EXPECT_EQ(ZoomScale::NearestShowable(std::nan("")), 0);
}

} // namespace
