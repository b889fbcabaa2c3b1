#pragma once

#include "SessionWindow.h"

#include <QDeadlineTimer>
#include <QString>

// The main window of a reading on a console: what would reach the page, the status bar and
// the browser is printed at once, one line each, on standard output.
class ConsoleWindow : public SessionWindow
{
public:
    // The PIN comes as a line of standard input, or else from the terminal without echo;
    // either waits no longer than the deadline.
    ConsoleWindow(bool pinFromStandardInput, QDeadlineTimer deadline);

    void SetStatusText(const QString& text) override;
    void LoadUrl(const QString& address) override;
    void ExecuteScript(const QString& script) override;
    void BringToFront() override;
    void AskPin(std::function<void(QString)> answer) override;
    void CancelPin() override;

    // Whether a transaction page was opened.
    bool Navigated() const { return m_navigated; }

    // Writes the line and makes sure it has left before anything else happens.
    static void PrintLine(const QString& line);

private:
    bool m_pinFromStandardInput;
    QDeadlineTimer m_deadline;
    bool m_navigated = false;
};
