#pragma once

#include "SessionWindow.h"

#include <QList>
#include <QStringList>

#include <functional>

// The main window's stand-in: keeps, in order, what a reading showed: the scripts run in the
// page, the status bar texts and the addresses loaded.
class RecordingWindow : public SessionWindow
{
public:
    enum class Kind { Script, Progress, Navigate };
    struct Entry
    {
        Kind kind;
        QString text;
    };

    void SetStatusText(const QString& text) override;
    void LoadUrl(const QString& address) override;
    void ExecuteScript(const QString& script) override;
    void BringToFront() override;
    void AskPin(std::function<void(QString)> answer) override;
    void CancelPin() override {}

    QStringList Texts(Kind kind) const;
    // The codes of the status scripts, in order; a script of another form is kept whole.
    QStringList Statuses() const;
    int Raises() const { return m_raises; }

    // Runs on the UI thread after each entry is kept.
    void OnEntry(std::function<void(const Entry&)> listener) { m_listener = std::move(listener); }

private:
    void Record(Kind kind, const QString& text);

    QList<Entry> m_entries;
    int m_raises = 0;
    std::function<void(const Entry&)> m_listener;
};
