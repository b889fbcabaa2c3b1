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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// The installation and its service are shared by the whole suite, while each test has a reader of
// its own that stays empty until it inserts a card.
class ReadTool : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        install = std::make_unique<ReadToolInstall>(QStringLiteral(QUILLARINE_READ), "127.0.0.23");
    }
    static void TearDownTestSuite() { install.reset(); }

    // The service outlives the single test, so an answer such as "ErrorMessage" would carry over
    // to the next one. Only the hello answer is put back, as no test here changes the others.
    void SetUp() override
    {
        const AppletAnswers answers;
        install->Service().SetHelloAnswer(answers.hello);
        install->Service().ClearRequests();
    }

    // Runs the installed copy to its end and returns its exit code and output lines. Each line
    // starts with what reached the page: "progress", "script" or "navigate".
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
    // The last two lines are fixed: the opening of the transaction, then the navigation. value()
    // gives an empty string when the output is too short, so the test fails instead of indexing
    // out of range.
    EXPECT_EQ(run.lines.value(run.lines.size() - 2),
              QStringLiteral("progress Opening transaction"));
    // Without --page and --post-process the tool ends at "/done" on the service's own host.
    EXPECT_EQ(run.lines.last(), QStringLiteral("navigate ") + Url("/done"));
    const auto data = install->Service().LastIdentityData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Accepted()) << data->problem;
}

// The service is trusted through the installation's CaBundle. The connection for the data
// message opens while the card is read, and the message takes it: one connection a request.
TEST_F(ReadTool, AnIdentificationOpensOneConnectionARequest)
{
    card.Insert(std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    const std::size_t accepted = install->Service().ConnectionsAccepted();
    const ToolRun run = Run({QStringLiteral("--service"), Url("/applet"),
                             QStringLiteral("--timeout"), QStringLiteral("60")});

    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::size_t> connections;
    for (const RecordedRequest& request : install->Service().Requests()) {
        if (request.Method() == "POST")
            connections.push_back(request.connection);
    }
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections, std::vector<std::size_t>({accepted + 1, accepted + 2}));
    EXPECT_EQ(install->Service().ConnectionsAccepted(), accepted + 2);
}

// --service is only a path here and takes its host from --page. --post-process replaces the last
// part of the page's address, so "/kiosk/view/page" with "next" leads to "/kiosk/view/next", and
// --function replaces "status" as the name of the script function called.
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
    // The hello and the data message; both must carry the path, cookie and navigator given on the
    // command line.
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
    // The PIN goes in as one line, ended by a line break, and not as an argument.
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

// The exit code tells whether a transaction page was reached: a reading that ends by itself
// without one gives 1, not the 124 of a time-out.
TEST_F(ReadTool, ReadingThatEndsWithoutATransactionPageFails)
{
    install->Service().SetHelloAnswer({.type = "ErrorMessage"});
    card.Insert(std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    const ToolRun run = Run({QStringLiteral("--service"), Url("/applet")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines.last(),
              QStringLiteral("progress Failed negociating with Quillarine Server"));
}

// The headers of an unexpected answer go to the log: each entry stays on one line of the file
// whatever the service sent, its cookies masked, in a log that only its owner and group read.
TEST_F(ReadTool, LogsAnUnexpectedAnswerOnOneLineWithItsCookiesMasked)
{
    const QDir folder = QFileInfo(install->Program()).dir();
    for (const QString& log : folder.entryList({QStringLiteral("*-quillarine.log")}))
        ASSERT_TRUE(QFile::remove(folder.filePath(log)));
    install->Service().SetHelloAnswer({.type = "ErrorMessage",
                                       .extraHeaders = {{"Set-Cookie", "session=7b3e9f0c; Secure"},
                                                        {"Set-Cookie", "kiosk=desk-4"},
                                                        {"X-Note", "card refused"}}});
    card.Insert(std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    // Created with the most open umask, the log must still come out as 0660.
    const mode_t umaskBefore = ::umask(0);
    const ToolRun run = Run({QStringLiteral("--service"), Url("/applet")});
    ::umask(umaskBefore);
    EXPECT_EQ(run.exitCode, 1);

    const QStringList logs = folder.entryList({QStringLiteral("*-quillarine.log")});
    ASSERT_EQ(logs.size(), 1);
    const QString logName = folder.filePath(logs.first());
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(logName).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0660u) << std::oct << (status.st_mode & 07777);

    QFile file(logName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("7b3e9f0c"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("desk-4"))) << text.toStdString();
    static const QRegularExpression entry(QStringLiteral("^\\[[^\\]]+\\] \\d+>\\d+( |$)"));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString());
    QStringList headers;
    for (const QString& line : lines) {
        EXPECT_TRUE(entry.match(line).hasMatch()) << "not an entry: " << line.toStdString();
        if (line.contains(QStringLiteral(" Headers = ")))
            headers.append(line);
    }
    ASSERT_EQ(headers.size(), 1) << text.toStdString();
    EXPECT_TRUE(headers.first().contains(
        QStringLiteral("\\r\\nSet-Cookie=(masked, 24 characters)\\r\\n"
                       "Set-Cookie=(masked, 12 characters)\\r\\nX-Note=card refused\\r\\n")))
        << headers.first().toStdString();
}

// No card is inserted, so the tool is still waiting when its one second is over. It exits with
// 124, and the service has received nothing, since the hello follows a card.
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
        // Beyond what a timer keeps: it would fire at once, or never.
        {QStringLiteral("--service"), QStringLiteral("https://host/"), QStringLiteral("--timeout"),
         QStringLiteral("2147484")},
        {QStringLiteral("--wait-card"), QStringLiteral("--timeout"), QStringLiteral("4294968")},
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
    // Sets are compared, so the test fails for an option missing from the help and equally for a
    // new one not added here.
    EXPECT_EQ(NamedOptions(help),
              QSet<QString>({"--service", "--page", "--post-process", "--function", "--navigator",
                             "--cookie", "--timeout", "--pin-stdin", "--list-readers",
                             "--wait-card", "--version", "--help"}));
    // The exit status of a time-out, as TimeOutCancelsTheReading expects it.
    EXPECT_TRUE(help.contains(QLatin1String("124")));
}

TEST_F(ReadTool, VersionPrintsTheProductsNameAndVersion)
{
    const ToolRun run = Run({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    // The title must be the only line printed.
    EXPECT_EQ(run.lines, QStringList({QString::fromLatin1(Product::Title)}));
}

TEST_F(ReadTool, ListsTheReaders)
{
    const ToolRun run = Run({QStringLiteral("--list-readers")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Virtual PCD 00 00")));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Virtual PCD 00 01")));
    EXPECT_EQ(run.errors, QString());
}

// Works without --service, as no reading takes place. The whole output is compared: first the
// card's ATR, then the name of the flow that would handle it.
TEST_F(ReadTool, WaitsForACardAndNamesItsFlow)
{
    card.Insert(std::make_unique<PaymentCard>(PaymentCardContent::Sample()));
    const ToolRun run =
        Run({QStringLiteral("--wait-card"), QStringLiteral("--timeout"), QStringLiteral("30")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, QStringList({"atr 3B67000000000000009000", "flow payment"}));
}

} // namespace
