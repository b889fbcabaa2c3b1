#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class DevToolsPage;

// The secrets a test hands the client. Each is a distinctive text that nothing else in a test
// holds, so that any sight of one where the client shows or keeps text is a leak.
struct TestSecrets
{
    // Twelve digits, the longest PIN the client puts to a card.
    QString pin{};
    // Not secret itself: with the password it makes the proxy's Basic credentials.
    QString proxyLogin{};
    QString proxyPassword{};
    QString exitPassphrase{};
};

// The values every case of the fault matrix gives the client.
const TestSecrets& MatrixSecrets();

// The text's characters as they lie in a QString's memory: UTF-16, in the machine's order.
QByteArray Utf16Bytes(const QString& text);

// Looks for the secrets in what the client shows and keeps. Each look gives one sentence a
// sight ("the PIN in the debug log 2026-12-quillarine.log"), none when the secrets stayed out.
// Besides its plain text a secret is looked for as UTF-16, with blanks and separators taken
// out (a hexadecimal dump of the VERIFY command holds the PIN's digits), and the proxy
// credentials as the Basic value that carries them.
class SecretsCheck
{
public:
    explicit SecretsCheck(TestSecrets secrets = MatrixSecrets());

    // Any text or bytes the client gave: a program's output, a file.
    QStringList InText(const QString& where, const QByteArray& text) const;
    // Every debug log in the folder of the client's executable.
    QStringList InLogs(const QString& binaryFolder) const;
    // The status bar at the foot of a picture of the client's window.
    QStringList InStatusBar(const QImage& windowPicture) const;
    // The page's address, title, markup, visible text and the values of its fields.
    QStringList InPage(DevToolsPage& page) const;

private:
    struct Form
    {
        QString name;
        QByteArray bytes;
    };
    QList<Form> Forms() const;

    TestSecrets m_secrets;
};

// What a case's client left to look at: the folder of its executable (and so its debug log)
// always; what it printed, its main window and its page where the case has them.
struct ClientTraces
{
    QString binaryFolder{};
    QByteArray output{};
    std::optional<unsigned long> window{};
    DevToolsPage* page = nullptr;
};

// The check every case of the fault matrix runs after it ran: a failure for each sight of a
// secret in the client's log, output, status bar or page.
void ExpectNoSecrets(const ClientTraces& traces, const TestSecrets& secrets = MatrixSecrets());
