/*
 * Keeps scripts, status texts and addresses in one list in the order they came, which Texts
 * filters by kind; raises are only counted.
 */
#include "RecordingWindow.h"

#include <QRegularExpression>

void RecordingWindow::SetStatusText(const QString& text)
{
    Record(Kind::Progress, text);
}

void RecordingWindow::LoadUrl(const QString& address)
{
    Record(Kind::Navigate, address);
}

void RecordingWindow::ExecuteScript(const QString& script)
{
    Record(Kind::Script, script);
}

void RecordingWindow::BringToFront()
{
    ++m_raises;
}

// Answers with an empty PIN before returning, so the caller must be ready for the answer during
// the call.
void RecordingWindow::AskPin(std::function<void(QString)> answer)
{
    answer(QString());
}

QStringList RecordingWindow::Texts(Kind kind) const
{
    QStringList texts;
    for (const Entry& entry : m_entries) {
        if (entry.kind == kind)
            texts.append(entry.text);
    }
    return texts;
}

QStringList RecordingWindow::Statuses() const
{
    static const QRegularExpression form(
        QString::fromLatin1(R"re(^status\("status", "([A-Z_]+)"\);$)re"));
    QStringList codes;
    for (const QString& script : Texts(Kind::Script)) {
        const QRegularExpressionMatch match = form.match(script);
        // status("status", "CARD_IN"); gives CARD_IN.
        codes.append(match.hasMatch() ? match.captured(1) : script);
    }
    return codes;
}

void RecordingWindow::Record(Kind kind, const QString& text)
{
    m_entries.append({kind, text});
    // The listener's reference holds only until the next entry.
    if (m_listener)
        m_listener(m_entries.last());
}
