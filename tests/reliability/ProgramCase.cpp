/*
 * Runs the client with an exit passphrase and remote debugging set, and lets a test check that it
 * can still read a card. The constructor prepares settings, environment and two pages; the page
 * checks then need AttachToPage to have succeeded. ExpectTheNextReadingToWork drives a whole
 * reading through that page and compares the identity the service received with the card's own
 * file. Teardown looks for secrets after each test.
 */
#include "ProgramCase.h"

#include "CardPresence.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "SecretsCheck.h"
#include "VirtualCard.h"

using namespace std::chrono_literals;

namespace {

const char* const DebuggingAddress = "127.0.0.57";
constexpr unsigned short DebuggingPort = 9222;

} // namespace

QByteArray PassphraseSetting(const ClientInstall& install)
{
    int exitCode = -1;
    QByteArray digest;
    // EXPECT lets the function go on after a failed run, as ASSERT cannot be used in a function
    // that returns a value; the setting then holds whatever digest was read.
    EXPECT_TRUE(install.Run({QStringLiteral("--hash-passphrase")},
                            MatrixSecrets().exitPassphrase.toUtf8() + '\n', exitCode, digest));
    EXPECT_EQ(exitCode, 0);
    return "ExitPassphrase=" + digest.trimmed() + "\r\n";
}

ProgramCase::ProgramCase()
    : ClientCase(AllowedAddress, QStringLiteral(QUILLARINE_BINARY))
    , foreign(Tls(ForeignAddress))
    , page(DebuggingAddress, DebuggingPort)
{
    // Must come before WriteSettings, which puts this line into the settings.
    m_passphraseSetting = PassphraseSetting(install);
    WriteSettings({});
    install.SetEnvironment(
        QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
        QStringLiteral("%1:%2").arg(QLatin1String(DebuggingAddress)).arg(DebuggingPort));
    pages.Write("index.html", ReadingPage("report('loaded');"));
    pages.Write("done.html", "<html><head>" + ReportScript() +
                                 "<script>report('done');</script></head>"
                                 "<body><h1>Transaction</h1></body></html>");
}

void ProgramCase::TearDown()
{
    // The log is checked in any case, the page only while a running client can still answer for
    // it.
    ExpectNoSecrets({.binaryFolder = install.BinaryFolder(),
                     .page = m_attached && Running() ? &page : nullptr});
}

void ProgramCase::WriteSettings(const QByteArray& more)
{
    // The passphrase line goes in with each call and ends in a line break, so the added settings
    // start on their own line.
    WriteIni(QStringLiteral("https://") + serviceAddress, m_passphraseSetting + more);
}

bool ProgramCase::AttachToPage(const QString& addressPrefix)
{
    m_attached = page.Attach(addressPrefix, 60s);
    return m_attached;
}

void ProgramCase::ExpectTheNextReadingToWork()
{
    const auto reported = [this](const char* text) {
        return pages.Reports().count(QLatin1String(text));
    };
    // Reports pile up over a test, so only a rise counts: with one "done" already there, the wait
    // below ends at the second.
    const qsizetype waiting = reported("WAIT_INSERT_CARD");
    const qsizetype done = reported("done");
    pages.Write("next.html", ReadingPage(ReadEid));
    // A move asked while a page of the service still loads may lose to that load.
    ASSERT_TRUE(page.WaitUntilTrue(
        QStringLiteral("location.origin === 'https://%1' && document.readyState === 'complete'")
            .arg(serviceAddress),
        30s));
    page.Evaluate(
        QStringLiteral("location.href = '%1'").arg(pages.Url(QStringLiteral("/next.html"))));
    ASSERT_TRUE(WaitUntil([&] { return reported("WAIT_INSERT_CARD") > waiting; }, 60s))
        << LogText();
    // Inserted only once the page has reported the wait for a card.
    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    EXPECT_TRUE(WaitUntil([&] { return reported("done") > done; }, 60s)) << LogText();
    const auto identity = pages.Service().LastIdentityData();
    ASSERT_TRUE(identity.has_value()) << LogText();
    EXPECT_TRUE(identity->Accepted()) << identity->problem;
    const IdentityCardContent sample = IdentityCardContent::Sample(QUILLARINE_PKI_DIR);
    const Bytes& identityFile = sample.files.at(IdentityCardContent::IdentityFile);
    EXPECT_EQ(identity->parts.identity, std::string(identityFile.begin(), identityFile.end()));
    card->Remove();
    EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
}

bool ProgramCase::Running() const
{
    // Asks the system: the process object learns of an end only from the event loop.
    return client && client->state() == QProcess::Running && !client->waitForFinished(0);
}
