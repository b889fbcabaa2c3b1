// quillarine-read as a technician runs it: a copy of the program in a folder of its own (its
// ini file trusts the test CA, its debug log stays there), against the service counterpart and
// the virtual card.
#include "CardInReader.h"
#include "ExtendedIdentityCard.h"
#include "IdentityCard.h"
#include "PaymentCard.h"
#include "ProductVersion.h"
#include "QtPrinters.h"
#include "ReadToolInstall.h"
#include "ReadToolRun.h"
#include "UsageText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ReadTool : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        install = std::make_unique<ReadToolInstall>(QStringLiteral(QUILLARINE_READ), "127.0.0.23");
    }
    static void TearDownTestSuite() { install.reset(); }

    void SetUp() override
    {
        const AppletAnswers answers;
        install->Service().SetHelloAnswer(answers.hello);
        install->Service().ClearRequests();
    }

    static ToolRun Run(const QStringList& arguments, const QByteArray& input = {})
    {
        return RunReadTool(install->Program(), arguments, input);
    }

    static QString Url(const char* path) { return install->Url(path); }

    static inline std::unique_ptr<ReadToolInstall> install;
    CardInReader card;
};

TEST_F(ReadTool, ReadsTheCardAndPrintsWhatReachesThePageUpToTheTransactionPage)
{
    card.Insert(std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    const ToolRun run = Run({QStringLiteral("--service"), Url("/applet"),
                             QStringLiteral("--timeout"), QStringLiteral("60")});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(
        run.lines.contains(QString::fromLatin1(R"(script status("status", "WAIT_INSERT_CARD");)")));
    EXPECT_TRUE(
        run.lines.contains(QString::fromLatin1(R"(script status("status", "READING_CARD");)")));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("progress Waiting for card in: ") +
                                   CardInReader::ReaderName()));
    EXPECT_EQ(run.lines.value(run.lines.size() - 2),
              QStringLiteral("progress Opening transaction"));
    EXPECT_EQ(run.lines.last(), QStringLiteral("navigate ") + Url("/done"));
    const auto data = install->Service().LastIdentityData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Accepted()) << data->problem;
}

TEST_F(ReadTool, PassesThePagesArgumentsOn)
{
    card.Insert(std::make_unique<ExtendedIdentityCard>(ExtendedIdentityCardContent::Sample()));
    const ToolRun run =
        Run({QStringLiteral("--service"), QStringLiteral("/applet/eid"), QStringLiteral("--page"),
             Url("/kiosk/view/page"), QStringLiteral("--post-process"), QStringLiteral("next"),
             QStringLiteral("--function"), QStringLiteral("onCard"), QStringLiteral("--navigator"),
             QStringLiteral("Technician"), QStringLiteral("--cookie"), QStringLiteral("terminal=7"),
             QStringLiteral("--timeout"), QStringLiteral("60")});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines.filter(QStringLiteral("script ")).value(0),
              QString::fromLatin1(R"(script onCard("status", "WAIT_INSERT_CARD");)"));
    EXPECT_EQ(run.lines.last(), QStringLiteral("navigate ") + Url("/kiosk/view/next"));
    const std::vector<RecordedRequest> requests = install->Service().Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.Target(), "/applet/eid");
        EXPECT_EQ(request.Header("Cookie"), "terminal=7");
        EXPECT_EQ(request.Header("User-Agent"), "Technician");
    }
}

TEST_F(ReadTool, AuthenticationTakesThePinFromStandardInput)
{
    install->Service().SetHelloAnswer({.type = std::string(kAuthenticationRequest)});
    card.Insert(std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    const ToolRun run =
        Run({QStringLiteral("--service"), Url("/applet"), QStringLiteral("--pin-stdin"),
             QStringLiteral("--timeout"), QStringLiteral("60")},
            QByteArray(IdentityCardContent::DefaultPin) + '\n');

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines.last(), QStringLiteral("navigate ") + Url("/done"));
    const auto data = install->Service().LastAuthenticationData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Accepted()) << data->problem;
}

TEST_F(ReadTool, ReadingThatEndsWithoutATransactionPageFails)
{
    install->Service().SetHelloAnswer({.type = "ErrorMessage"});
    card.Insert(std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    const ToolRun run = Run({QStringLiteral("--service"), Url("/applet")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines.last(),
              QStringLiteral("progress Failed negociating with Quillarine Server"));
}

TEST_F(ReadTool, TimeOutCancelsTheReading)
{
    const ToolRun run = Run({QStringLiteral("--service"), Url("/applet"),
                             QStringLiteral("--timeout"), QStringLiteral("1")});

    EXPECT_EQ(run.exitCode, 124);
    EXPECT_TRUE(
        run.lines.contains(QString::fromLatin1(R"(script status("status", "WAIT_INSERT_CARD");)")));
    EXPECT_TRUE(install->Service().Requests().empty());
}

TEST_F(ReadTool, BadUsageExitsWithTwo)
{
    const QList<QStringList> usages{
        {},
        {QStringLiteral("--page"), QStringLiteral("https://host/page")},
        {QStringLiteral("--service")},
        {QStringLiteral("--service"), QStringLiteral("https://host/"), QStringLiteral("--bogus")},
        {QStringLiteral("--service"), QStringLiteral("https://host/"), QStringLiteral("extra")},
        {QStringLiteral("--service"), QStringLiteral("https://host/"), QStringLiteral("--timeout"),
         QStringLiteral("soon")},
        {QStringLiteral("--service"), QStringLiteral("https://host/"), QStringLiteral("--timeout"),
         QStringLiteral("-1")},
    };
    for (const QStringList& arguments : usages) {
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.lines.isEmpty()) << arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(ReadTool, HelpNamesEveryOptionAndTheExitStatus)
{
    const ToolRun run = Run({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    const QString help = run.lines.join(QLatin1Char('\n'));
    EXPECT_EQ(NamedOptions(help),
              QSet<QString>({"--service", "--page", "--post-process", "--function", "--navigator",
                             "--cookie", "--timeout", "--pin-stdin", "--list-readers",
                             "--wait-card", "--version", "--help"}));
    EXPECT_TRUE(help.contains(QLatin1String("124")));
}

TEST_F(ReadTool, VersionPrintsTheProductsNameAndVersion)
{
    const ToolRun run = Run({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, QStringList({QString::fromLatin1(Product::Title)}));
}

TEST_F(ReadTool, ListsTheReaders)
{
    const ToolRun run = Run({QStringLiteral("--list-readers")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Virtual PCD 00 00")));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Virtual PCD 00 01")));
}

TEST_F(ReadTool, WaitsForACardAndNamesItsFlow)
{
    card.Insert(std::make_unique<PaymentCard>(PaymentCardContent::Sample()));
    const ToolRun run =
        Run({QStringLiteral("--wait-card"), QStringLiteral("--timeout"), QStringLiteral("30")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, QStringList({"atr 3B67000000000000009000", "flow payment"}));
}

} // namespace
