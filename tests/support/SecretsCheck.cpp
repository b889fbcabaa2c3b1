/*
 * Searches what the client leaves behind for the test's secrets: its logs, its output, its page
 * and its status bar. Forms turns the secrets into the byte strings they may appear as, and InText
 * looks for these, first as they are and then with separators taken out. InLogs and InPage gather
 * text and pass it to InText; the status bar is only a picture, so there the plain values are
 * looked for by their looks. ExpectNoSecrets joins the findings and fails the test once for each.
 */
#include "SecretsCheck.h"

#include "DevToolsPage.h"
#include "EventWait.h"
#include "StatusBarText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Characters that a dump or a formatted line puts between a secret's characters.
QByteArray WithoutSeparators(QByteArray text)
{
    text.removeIf([](char c) { return c == ' ' || c == ':' || c == '-' || c == '\t'; });
    return text;
}

// Reads the page whole in one go, so that a navigation cannot give half of one page and half
// of the next.
const QString PageTextScript = QStringLiteral(
    "(function () {"
    "  var fields = Array.from(document.querySelectorAll('input, textarea, select'))"
    "      .map(function (field) { return field.value; });"
    "  return [location.href, document.title, document.documentElement.outerHTML,"
    "          document.body ? document.body.innerText : ''].concat(fields).join('\\n');"
    "})()");

} // namespace

QByteArray Utf16Bytes(const QString& text)
{
    // Host byte order without a mark: on a little-endian machine ab gives 61 00 62 00. The array
    // is a copy, so it outlives the text.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

const TestSecrets& MatrixSecrets()
{
    static const TestSecrets secrets{.pin = QStringLiteral("739146825031"),
                                     .proxyLogin = QStringLiteral("matrixproxyuser"),
                                     .proxyPassword = QStringLiteral("Pw7Kq2Zr9Xv4Lm"),
                                     .exitPassphrase = QStringLiteral("exitphrase58213quill")};
    return secrets;
}

SecretsCheck::SecretsCheck(TestSecrets secrets)
    : m_secrets(std::move(secrets))
{}

QList<SecretsCheck::Form> SecretsCheck::Forms() const
{
    QList<Form> forms;
    const auto add = [&](const QString& name, const QString& value) {
        // Any text contains the empty string, so an unset secret would be found everywhere.
        if (value.isEmpty())
            return;
        forms.append({name, value.toUtf8()});
        forms.append({name + QStringLiteral(" (UTF-16)"), Utf16Bytes(value)});
    };
    add(QStringLiteral("the PIN"), m_secrets.pin);
    add(QStringLiteral("the proxy password"), m_secrets.proxyPassword);
    add(QStringLiteral("the exit passphrase"), m_secrets.exitPassphrase);
    if (!m_secrets.proxyPassword.isEmpty()) {
        // Basic authentication sends login and password as one Base64 text, in which neither
        // shows: a:b becomes YTpi.
        forms.append({QStringLiteral("the proxy credentials (Basic)"),
                      (m_secrets.proxyLogin + QLatin1Char(':') + m_secrets.proxyPassword)
                          .toUtf8()
                          .toBase64()});
    }
    return forms;
}

QStringList SecretsCheck::InText(const QString& where, const QByteArray& text) const
{
    QStringList sights;
    // The secret loses its separators as well as the text, so 12-34 is found in 1 2:34.
    const QByteArray compact = WithoutSeparators(text);
    for (const Form& form : Forms()) {
        // The plain match goes first, so a form gives at most one sight in a text.
        if (text.contains(form.bytes))
            sights.append(form.name + QStringLiteral(" in ") + where);
        else if (compact.contains(WithoutSeparators(form.bytes)))
            sights.append(form.name + QStringLiteral(", split up, in ") + where);
    }
    return sights;
}

QStringList SecretsCheck::InLogs(const QString& binaryFolder) const
{
    QStringList sights;
    const QDir folder(binaryFolder);
    for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        // A log linked to a device (/dev/full, say) would read without end.
        if (!QFileInfo(file).isFile())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            // A log that cannot be searched counts as a sight, or the check would pass without
            // having looked.
            sights.append(QStringLiteral("the debug log ") + name + QStringLiteral(" unreadable"));
            continue;
        }
        sights += InText(QStringLiteral("the debug log ") + name, file.readAll());
    }
    return sights;
}

QStringList SecretsCheck::InStatusBar(const QImage& windowPicture) const
{
    QStringList sights;
    for (const auto& [name, value] :
         {std::pair{QStringLiteral("the PIN"), m_secrets.pin},
          std::pair{QStringLiteral("the proxy password"), m_secrets.proxyPassword},
          std::pair{QStringLiteral("the exit passphrase"), m_secrets.exitPassphrase}}) {
        if (!value.isEmpty() && ShowsWithinStatusText(windowPicture, value))
            sights.append(name + QStringLiteral(" in the status bar"));
    }
    return sights;
}

QStringList SecretsCheck::InPage(DevToolsPage& page) const
{
    QJsonValue text;
    // Retried, as the page may give no text while it loads; the string that ends the wait is the
    // one searched.
    if (!WaitUntil([&] { return (text = page.Evaluate(PageTextScript)).isString(); }, 10s))
        return {QStringLiteral("the page unreadable")};
    return InText(QStringLiteral("the page"), text.toString().toUtf8());
}

void ExpectNoSecrets(const ClientTraces& traces, const TestSecrets& secrets)
{
    const SecretsCheck check(secrets);
    QStringList sights = check.InLogs(traces.binaryFolder);
    sights += check.InText(QStringLiteral("the program's output"), traces.output);
    if (traces.window)
        sights += check.InStatusBar(PictureOfWindow(*traces.window));
    if (traces.page)
        sights += check.InPage(*traces.page);
    // The failures are not fatal, so all sights are listed, by name and place and without the
    // value.
    for (const QString& sight : sights)
        ADD_FAILURE() << "Secret shown: " << sight.toStdString();
}
