// The secrets check that every case of the matrix runs after it ran, first on texts and
// pictures that hold a secret (the check must see each form of each), then on the shipped
// quillarine-read authenticating the virtual card with the matrix's 12-digit PIN.
#include "CardInReader.h"
#include "IdentityCard.h"
#include "QtPrinters.h"
#include "ReadToolInstall.h"
#include "ReadToolRun.h"
#include "SecretsCheck.h"
#include "TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(SecretsCheck, SeesEachSecretInEachFormAndNothingElse)
{
    const SecretsCheck check;
    const QString where = QStringLiteral("the sample");
    const std::vector<std::pair<QByteArray, QStringList>> cases{
        {"PIN => 739146825031", {"the PIN in the sample"}},
        // The VERIFY command as a dump prints the packed digits as they are.
        {"Transmit 00 20 00 01 08 2C 73 91 46 82 50 31 FF", {"the PIN, split up, in the sample"}},
        {"typed 7391-4682-5031", {"the PIN, split up, in the sample"}},
        {Utf16Bytes(QStringLiteral("text exitphrase58213quill")),
         {"the exit passphrase (UTF-16) in the sample"}},
        {"Proxy-Authorization: Basic bWF0cml4cHJveHl1c2VyOlB3N0txMlpyOVh2NExt",
         {"the proxy credentials (Basic) in the sample"}},
        {"proxy http://matrixproxyuser:Pw7Kq2Zr9Xv4Lm@127.0.0.38:80",
         {"the proxy password in the sample"}},
        // Near misses: a shorter run of the PIN's digits, the login alone, masked values.
        {"Status = 73914682503 Proxy-Authorization: ******** matrixproxyuser", {}},
    };
    for (const auto& [text, sights] : cases)
        EXPECT_EQ(check.InText(where, text), sights) << text.toStdString();
}

TEST(SecretsCheck, ReadsEveryDebugLogOfTheFolder)
{
    const TestFolder folder;
    folder.Write(QStringLiteral("2026-11-quillarine.log"), "[..] 1>1 Starting\r\n");
    folder.Write(QStringLiteral("2026-12-quillarine.log"), "[..] 1>1 PIN 739146825031\r\n");
    EXPECT_EQ(SecretsCheck().InLogs(folder.Path()),
              QStringList{"the PIN in the debug log 2026-12-quillarine.log"});
}

// A window whose foot shows a status text, drawn by this toolkit as the client draws its bar.
QImage WindowShowing(const QString& statusText)
{
    QWidget window;
    window.resize(600, 200);
    auto* layout = new QVBoxLayout(&window);
    layout->addStretch();
    layout->addWidget(new QLabel(statusText));
    return window.grab().toImage();
}

TEST(SecretsCheck, SeesASecretInsideTheStatusText)
{
    const SecretsCheck check;
    EXPECT_EQ(check.InStatusBar(WindowShowing(QStringLiteral("Status = PIN 739146825031 sent"))),
              QStringList{"the PIN in the status bar"});
    EXPECT_EQ(check.InStatusBar(WindowShowing(QStringLiteral("Status = 73914682503 sent"))),
              QStringList{});
}

// quillarine-read with the service counterpart on 127.0.0.36, which asks for an authentication,
// and the sample card in the first reader with the matrix's PIN.
class ReadToolSecrets : public testing::Test
{
protected:
    ReadToolSecrets()
    {
        tool.Service().SetHelloAnswer({.type = std::string(kAuthenticationRequest)});
    }

    ToolRun Authenticate(const QString& typed)
    {
        IdentityCardContent content = IdentityCardContent::Sample(QUILLARINE_PKI_DIR);
        content.pin = MatrixSecrets().pin.toStdString();
        reader.Insert(std::make_unique<IdentityCard>(content));
        return RunReadTool(tool.Program(),
                           {QStringLiteral("--service"), tool.Url("/applet"),
                            QStringLiteral("--pin-stdin"), QStringLiteral("--timeout"),
                            QStringLiteral("60")},
                           typed.toLatin1() + '\n');
    }

    // The log and the output, and every request the service received.
    void ExpectNoSecretsLeft(const ToolRun& run, const TestSecrets& secrets = MatrixSecrets())
    {
        ExpectNoSecrets({.binaryFolder = QFileInfo(tool.Program()).path(),
                         .output = run.lines.join(QLatin1Char('\n')).toUtf8()},
                        secrets);
        const SecretsCheck check(secrets);
        for (const RecordedRequest& request : tool.Service().Requests()) {
            EXPECT_EQ(check.InText(QStringLiteral("a request to the service"),
                                   QByteArray::fromStdString(request.Head() + request.body)),
                      QStringList{});
        }
    }

    ReadToolInstall tool{QStringLiteral(QUILLARINE_READ), "127.0.0.36"};
    CardInReader reader;
};

TEST_F(ReadToolSecrets, AnAuthenticationShowsThePinNowhere)
{
    const ToolRun run = Authenticate(MatrixSecrets().pin);

    ASSERT_EQ(run.exitCode, 0) << run.lines.join('\n').toStdString();
    ASSERT_TRUE(tool.Service().LastAuthenticationData().has_value());
    ExpectNoSecretsLeft(run);
}

// A refused PIN is where a client would say what it sent.
TEST_F(ReadToolSecrets, ARefusedPinShowsThePinNowhere)
{
    const ToolRun run = Authenticate(QStringLiteral("739146825030"));

    EXPECT_EQ(run.exitCode, 1) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(
        run.lines.contains(QString::fromLatin1(R"(script status("status", "ERRONEOUS_PIN");)")));
    ExpectNoSecretsLeft(run, {.pin = QStringLiteral("739146825030")});
}

} // namespace
