// The parts of the applet client that need no network: URL and line splitting, the origin
// policy, the answer queries and the CA bundle search.
#include "CurlLibrary.h"
#include "ExecutablePaths.h"
#include "HeaderLines.h"
#include "OriginPolicy.h"
#include "ServiceAnswer.h"
#include "TestInstallation.h"
#include "UrlAddress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs each function on literal input and compares the result with a literal expectation; the
// answer queries work on a TApplet whose Headers the test fills by hand, so no request is sent.
// Two fixtures change state outside their objects: OriginPolicyTest writes the AllowedOrigins
// setting, and CaBundleSearch changes the PATH, the current folder and the contents of the
// executable's folder. Both put things back after each test, since later tests in the same process
// would see what is left.
struct SplitUrlCase
{
    const char* url;
    const char* host;
    const char* path;
};

TEST(SplitUrl, TakesHostAndPathApartAtTheFirstSlashAfterTheScheme)
{
    const SplitUrlCase cases[] = {
        {"https://service.example/applet/eid", "service.example", "/applet/eid"},
        {"https://service.example:8443/a?b=c/d#e", "service.example:8443", "/a?b=c/d#e"},
        {"http://user@host/x", "user@host", "/x"},
        {"https://service.example", "service.example", ""},
        {"https://service.example/", "service.example", "/"},
        {"a://b://c/d", "b:", "//c/d"},
        {"service.example/applet", "", ""},
        {"", "", ""},
    };
    for (const SplitUrlCase& c : cases) {
        const UrlParts parts = SplitUrl(QString::fromLatin1(c.url));
        EXPECT_EQ(parts.Host, QLatin1String(c.host)) << c.url;
        EXPECT_EQ(parts.Path, QLatin1String(c.path)) << c.url;
    }
}

TEST(SplitLines, EndsLinesAtEveryKindOfBreakAndKeepsEmptyLinesBetweenThem)
{
    // Only CR followed by LF counts as one break: "a\n\r" holds two and gives "a" and an empty
    // line. A break at the very end opens no further line, so "a\r\n" is one line, not two.
    const std::pair<QByteArray, QByteArrayList> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nbody", {"a", "", "body"}},
        {"a\n\r", {"a", ""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(SplitLines(text), lines) << text.toPercentEncoding().constData();
}

TEST(WithoutLineBreaks, DropsCarriageReturnsLineFeedsAndZeroBytesOnly)
{
    // The length is passed because the literal contains a zero byte, at which a plain C string
    // would end. The 24 bytes include it; the tab and the blank must survive.
    EXPECT_EQ(WithoutLineBreaks(QByteArray("a\r\nX-Injected: 1\n\rb\0c\t d", 24)),
              QByteArray("aX-Injected: 1bc\t d"));
}

struct OriginCase
{
    const char* address;
    const char* origin;
};

class OriginOfTest : public testing::TestWithParam<OriginCase>
{
};

TEST_P(OriginOfTest, AnAddressHasAnOriginOnlyWhenEveryReaderSeesTheSameHost)
{
    EXPECT_EQ(OriginPolicy::OriginOf(QLatin1String(GetParam().address)),
              QLatin1String(GetParam().origin));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OriginOfTest,
    testing::Values(OriginCase{"https://Loyalty.Example/scripts/quillarine/?guid=1",
                               "https://loyalty.example:443"},
                    OriginCase{"HTTP://loyalty.example/", "http://loyalty.example:80"},
                    OriginCase{"https://loyalty.example:8443", "https://loyalty.example:8443"},
                    OriginCase{"https://loyalty.example:443/", "https://loyalty.example:443"},
                    OriginCase{"https://user@loyalty.example/", "null"},
                    OriginCase{"https://@loyalty.example:443/applet", "null"},
                    OriginCase{"https://loyalty.example\\@evil.example/", "null"},
                    OriginCase{"https://loyalty.example /", "null"},
                    OriginCase{"https://loyalty.example/\n", "null"},
                    OriginCase{"ftp://loyalty.example/", "null"},
                    OriginCase{"file:///etc/passwd", "null"},
                    OriginCase{"loyalty.example/applet", "null"}, OriginCase{"", "null"}));

// Each test starts without the setting and leaves none behind.
class OriginPolicyTest : public testing::Test
{
protected:
    OriginPolicyTest() { Set(QString()); }
    ~OriginPolicyTest() override { Set(QString()); }

    // A null string stands for no setting, which brings the policy back to the start address.
    static void Set(const QString& allowedOrigins)
    {
        SetInstallationSetting(QStringLiteral("AllowedOrigins"), allowedOrigins);
    }
};

TEST_F(OriginPolicyTest, WithoutASettingOnlyTheStartAddresssOriginIsAllowed)
{
    const OriginPolicy policy(QStringLiteral("https://demo.quillarine.example"));
    EXPECT_TRUE(policy.Allows(QStringLiteral("https://demo.quillarine.example/page")));
    // Letter case and a written default port make no difference to the origin. The checks below
    // show that scheme, port and the exact host do: a parent domain is another origin.
    EXPECT_TRUE(policy.Allows(QStringLiteral("https://DEMO.quillarine.example:443/applet")));
    EXPECT_FALSE(policy.Allows(QStringLiteral("http://demo.quillarine.example/page")));
    EXPECT_FALSE(policy.Allows(QStringLiteral("https://demo.quillarine.example:444/page")));
    EXPECT_FALSE(policy.Allows(QStringLiteral("https://quillarine.example/page")));
    // Addresses without an origin give the text "null", so comparing two such results as strings
    // would find them equal. That must not count as permission.
    EXPECT_FALSE(OriginPolicy(QString()).Allows(QStringLiteral("null")));
}

TEST_F(OriginPolicyTest, TheSettingIsReadAtEveryCheckAndReplacesTheStartAddress)
{
    // The policy is built before the setting changes, so the checks below fail if it reads the
    // list only once.
    const OriginPolicy policy(QStringLiteral("https://demo.quillarine.example"));
    // Commas and blanks both separate entries, and words that are no origin do not spoil the valid
    // ones. The entry for a.example names port 8443, so the same host on the default port 443
    // stays refused.
    Set(QStringLiteral("https://a.example:8443,  http://b.example ,not an origin"));
    EXPECT_TRUE(policy.Allows(QStringLiteral("https://a.example:8443/x")));
    EXPECT_TRUE(policy.Allows(QStringLiteral("http://b.example/")));
    EXPECT_FALSE(policy.Allows(QStringLiteral("https://a.example/")));
    EXPECT_FALSE(policy.Allows(QStringLiteral("https://demo.quillarine.example/page")));

    Set(QString());
    EXPECT_TRUE(policy.Allows(QStringLiteral("https://demo.quillarine.example/page")));
}

ServiceAnswer AnswerWithHeaders(const QByteArrayList& headers)
{
    ServiceAnswer answer;
    answer.headers = headers;
    return answer;
}

TEST(AnswerQueries, FindTheFirstLineOfTheNameInAnyLetterCase)
{
    const ServiceAnswer answer = AnswerWithHeaders({
        "HTTP/1.1 200 OK",
        "x-appletprotocol-TYPE=FinishedMessage",
        "X-AppletProtocol-Type=IdentificationRequestMessage",
        "X-AppletProtocol-IncludePhoto=True",
        "X-AppletProtocol-IncludeAddress:True",
        "X-AppletProtocol-IncludeIdentity=True=more",
        "X-AppletProtocol-RemoveCard=True",
        "X-AppletProtocol-RemoveCard=False",
        "",
    });
    EXPECT_EQ(answer.GetMessageType(), QLatin1String("FinishedMessage"));
    EXPECT_TRUE(answer.IncludePhoto());
    EXPECT_FALSE(answer.IncludeAddress()) << "a line without '=' has no name";
    EXPECT_FALSE(answer.IncludeIdentity()) << "the value is everything after the first '='";
    EXPECT_TRUE(answer.RemoveCard());
    EXPECT_FALSE(answer.IncludeIntegrityData());
    EXPECT_FALSE(answer.IsAuthenticationRequest());
}

TEST(AnswerQueries, CompareValuesLetterForLetter)
{
    const std::pair<QByteArray, bool> flags[] = {
        {"True", true}, {"true", false}, {"TRUE", false}, {"True ", false}, {"", false}};
    for (const auto& [value, set] : flags) {
        const ServiceAnswer answer =
            AnswerWithHeaders({"X-AppletProtocol-IncludeIntegrityData=" + value});
        EXPECT_EQ(answer.IncludeIntegrityData(), set) << value.constData();
    }
    EXPECT_TRUE(AnswerWithHeaders({"X-APPLETPROTOCOL-TYPE=AuthenticationRequestMessage"})
                    .IsAuthenticationRequest());
    EXPECT_FALSE(AnswerWithHeaders({"X-AppletProtocol-Type=authenticationRequestMessage"})
                     .IsAuthenticationRequest());
    EXPECT_EQ(AnswerWithHeaders({"HTTP/1.1 200 OK"}).GetMessageType(), QString());
}

TEST(AnswerQueries, ResponseHeadersEndEveryLineWithCrLf)
{
    const ServiceAnswer answer = AnswerWithHeaders({"HTTP/1.1 200 OK", "A=b", ""});
    EXPECT_EQ(answer.GetResponseHeaders(), QLatin1String("HTTP/1.1 200 OK\r\nA=b\r\n\r\n"));
    EXPECT_EQ(AnswerWithHeaders({}).GetResponseHeaders(), QString());
}

// Only the executable's folder is searched: whoever can write to the current folder or a
// folder of the PATH would otherwise choose whom the fallback client trusts.
class CaBundleSearch : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.isValid());
        m_savedPath = qgetenv("PATH");
        m_savedCurrent = QDir::currentPath();
        // Current folder and PATH both lead to the temporary folder, so one bundle placed there
        // tempts a search of either.
        QDir::setCurrent(m_folders.path());
        qputenv("PATH", m_folders.path().toUtf8());
    }

    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        QDir::setCurrent(m_savedCurrent);
        // A test leaves either a file or a folder under this name. QFile::remove takes the first
        // and rmdir the second; the call that does not fit simply fails. A leftover would be found
        // by the next test.
        QFile::remove(BesideTheExecutable());
        QDir().rmdir(BesideTheExecutable());
    }

    static QString BesideTheExecutable()
    {
        // The name is appended without a separator, so the folder must come with its trailing
        // slash.
        return ExecutablePaths::ExecutableFolder() + QStringLiteral("curl-ca-bundle.crt");
    }

    static void PlaceBundle(const QString& path)
    {
        // An empty file is enough, because the search goes by the file's presence and not its
        // content.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString InCurrentFolderAndPath() const
    {
        return m_folders.filePath(QStringLiteral("curl-ca-bundle.crt"));
    }

private:
    // Deletes the folder when the fixture is destroyed, which is after TearDown has moved the
    // current folder away from it.
    QTemporaryDir m_folders;
    QByteArray m_savedPath;
    QString m_savedCurrent;
};

TEST_F(CaBundleSearch, TakesOnlyTheBundleBesideTheExecutable)
{
    PlaceBundle(InCurrentFolderAndPath());
    // The decoy is already in place here, so an empty result means it was passed over, not that no
    // bundle existed.
    EXPECT_EQ(FindCaBundle(), QString());
    PlaceBundle(BesideTheExecutable());
    EXPECT_EQ(FindCaBundle(), BesideTheExecutable());
}

TEST_F(CaBundleSearch, IgnoresAFolderOfTheBundlesName)
{
    ASSERT_TRUE(QDir().mkdir(BesideTheExecutable()));
    EXPECT_EQ(FindCaBundle(), QString());
}

} // namespace
