// quillarine-read authenticating the sample card, as a technician runs it: the programs of the
// virtual card and of the demo service, and the PIN as a line of standard input.
#include "CardPresence.h"
#include "ProfileFile.h"
#include "QtPrinters.h"
#include "ReadToolRun.h"
#include "VirtualCard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString ServiceAddress = QStringLiteral("127.0.0.10");
const QString CardPin = QStringLiteral("7391");

// An attempt waits up to 100 ms for the connection and then rests 100 ms, also after an immediate
// refusal. A hundred attempts therefore give the service at least about 10 seconds to open its
// port, and about 20 at most.
bool WaitForListening(const QString& address, quint16 port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(address, port);
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(100);
    }
    return false;
}

class ReadToolAuthentication : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_program = m_folder.filePath(QStringLiteral("quillarine-read"));
        // The tool runs from a copy in the temporary folder because its settings file and debug
        // log lie beside the program. The test can so set the CA bundle for this copy alone and
        // find its logs afterwards.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLARINE_READ), m_program));
        ASSERT_TRUE(ProfileFile(m_program + QStringLiteral(".ini"))
                        .WriteString(QStringLiteral("Installation"), QStringLiteral("CaBundle"),
                                     QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem")));
        m_record = m_folder.filePath(QStringLiteral("requests.txt"));

        m_service.start(QStringLiteral(QUILLARINE_DEMO_SERVICE),
                        {"--pki", QUILLARINE_PKI_DIR, "--address", ServiceAddress, "--record",
                         m_record, "--hello-type", "AuthenticationRequestMessage", "--hello-flags",
                         "address,photo,integrity"});
        ASSERT_TRUE(m_service.waitForStarted());
        // A started process need not accept connections yet, so the port itself is tried before a
        // test may run the tool.
        ASSERT_TRUE(WaitForListening(ServiceAddress, 443));

        m_card.start(QStringLiteral(QUILLARINE_VIRTUAL_CARD),
                     {"--pki", QUILLARINE_PKI_DIR, "--slot", "0", "--pin", CardPin});
        ASSERT_TRUE(m_card.waitForStarted());
        // The same holds for the card program: the tool can find the card once the daemon reports
        // it in slot 0.
        ASSERT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)).has_value());
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_card, &m_service}) {
            process->terminate();
            process->waitForFinished();
        }
        // The next test uses slot 0 again. If the old card were still reported then, SetUp would
        // take it for the new one and go on too early.
        EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
    }

    // Runs the tool to its end with the given bytes as its whole standard input, so a PIN prompt
    // beyond the last line meets the end of input.
    ToolRun Read(const QByteArray& input)
    {
        return RunReadTool(m_program,
                           {"--service", "https://" + ServiceAddress + "/applet", "--pin-stdin",
                            "--timeout", "60"},
                           input);
    }

    // A record that cannot be opened reads as empty, which makes an expectation of recorded text
    // fail instead of ending the test here.
    QByteArray Recorded() const
    {
        QFile file(m_record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Everything the tool left behind: its output, the requests the service received and the
    // debug log beside the program.
    void ExpectPinNowhere(const ToolRun& run) const
    {
        for (const QString& line : run.lines)
            EXPECT_FALSE(line.contains(CardPin)) << line.toStdString();
        EXPECT_FALSE(Recorded().contains(CardPin.toLatin1()));
        const QStringList logs = QDir(m_folder.path()).entryList({"*.log"}, QDir::Files);
        // With no log the loop below would check nothing and pass, so at least one must exist.
        EXPECT_FALSE(logs.isEmpty());
        for (const QString& name : logs) {
            QFile log(m_folder.filePath(name));
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_FALSE(log.readAll().contains(CardPin.toLatin1())) << name.toStdString();
        }
    }

    // Declared before the processes and so destroyed after them: the folder holds the program copy
    // and the request record and must outlast both.
    QTemporaryDir m_folder;
    QString m_program;
    QString m_record;
    QProcess m_service;
    QProcess m_card;
};

TEST_F(ReadToolAuthentication, CompletesWithThePinFromStandardInput)
{
    const ToolRun run = Read(CardPin.toLatin1() + '\n');

    EXPECT_EQ(run.exitCode, 0) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("progress Mode is Authenticate")));
    // The service answers the data with its finished message only for a signature that
    // holds under the authentication certificate sent with it.
    EXPECT_TRUE(Recorded().contains("X_APPLETPROTOCOL_TYPE: AuthenticationDataMessage"));
    EXPECT_TRUE(Recorded().contains("X_APPLETPROTOCOL_SIGNCERTFILESIZE: 0"));
    EXPECT_EQ(run.lines.last(), "navigate https://" + ServiceAddress + "/done");
    ExpectPinNowhere(run);
}

TEST_F(ReadToolAuthentication, AWrongPinIsReportedAndTheEndOfInputCancels)
{
    // One wrong PIN, then the end of input: the first is answered with ERRONEOUS_PIN, and the
    // second leaves no PIN for another try, so the run ends with exit code 1.
    const ToolRun run = Read("0000\n");

    EXPECT_EQ(run.exitCode, 1) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(
        run.lines.contains(QString::fromLatin1(R"(script status("status", "ERRONEOUS_PIN");)")));
    EXPECT_EQ(run.lines.last(),
              QStringLiteral("progress Failed authentication. Press F5 to retry."));
    EXPECT_FALSE(Recorded().contains("AuthenticationDataMessage"));
}

} // namespace
