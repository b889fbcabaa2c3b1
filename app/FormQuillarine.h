#pragma once

#include "BrowserWindow.h"
#include "CommandLine.h"
#include "ProfileFile.h"
#include "SessionWindow.h"
#include "WindowPlacement.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class BrowserHost;
class QAction;
class QLabel;
class QSessionManager;
class TQuillarine;
class TfoPIN;

// The client's only window: the service's web application above a status bar. It owns the
// reading-session controller and is the UI-thread end of what a reading shows. In the loyalty
// mode it is an ordinary window; in the connect mode it is the kiosk, without status bar,
// borderless full screen unless "fullscreen" is 0, and then it cannot be closed: only F12
// followed by the exit passphrase ends the program.
class TfoQuillarine : public QMainWindow, public SessionWindow, public BrowserWindow
{
    Q_OBJECT
public:
    // What a later start sends so that the running client comes back to the front.
    static inline const QByteArray RestoreMessage = QByteArrayLiteral("QuillarineRestore");

    // The program's arguments, its own name first.
    explicit TfoQuillarine(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfoQuillarine() override;

    void SetStatusText(const QString& text) override;
    void LoadUrl(const QString& address) override;
    void ExecuteScript(const QString& script) override;
    void BringToFront() override;
    void AskPin(std::function<void(QString)> answer) override;
    void CancelPin() override;

    // The terminal id without its braces, created on first use. When it can be neither read
    // nor kept, tells the user, ends the program and gives nothing.
    std::optional<QString> GetTerminalId();
    QString GetPageLanguage() const;
    void LoadStartPage(const QString& terminalId);
    bool IsConnectMode() const;
    double ReadZoomLevel() const override;
    void WriteZoomLevel(double level) override;

    // The main-frame address the browser last moved to; empty until then.
    const QString& CurrentUrl() const;
    TQuillarine& Controller() override { return *m_controller; }
    // Set once the window has agreed to close: from then on nothing more is shown.
    bool Closing() const override { return m_closing; }

    // Answers a later start's message: the window comes back, maximised, in front.
    void HandleRestoreMessage(const QByteArray& message);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void CreateStatusBar();
    void CreateActions();
    QAction* AddAction(const char* name, Qt::Key key);
    void FormShow();
    void Timer1Timer();
    void TimerServiceTimer();
    void ZoomRestoreTimer();
    void LockTaskSwitching();
    bool FormCloseQuery();
    void SessionCommitData(QSessionManager& manager);
    void FormDestroy();
    void actRefreshExecute();
    void actZoomInExecute();
    void actZoomOutExecute();
    void actZoomResetExecute();
    void actExitExecute();
    void actHelpExecute();
    void actDevToolsExecute();

    void LogPassphraseProblem(const QString& problem);
    bool IsFullScreenKiosk() const;
    // Lets every pending message run, then handles one more, waiting a little for it.
    void ProcessMessages();
    void ComeToFront(bool maximise);
    void EndProgram(int exitCode);

    CommandLine m_commandLine;
    ProfileFile m_settings;
    WindowPlacement m_placement;
    std::unique_ptr<TQuillarine> m_controller;
    // Without its browser until the first show.
    std::unique_ptr<BrowserHost> m_browser;
    // The PIN prompt while it is open.
    QPointer<TfoPIN> m_pinDialog;
    bool m_shown = false;
    bool m_closing = false;
    bool m_passphraseProblemLogged = false;
    // The last exit prompt was answered with a passphrase that did not end the program.
    bool m_exitPassphraseRefused = false;
    bool m_storeProblemLogged = false;

    QLabel* m_statusPanels[3] = {};
    QAction* actRefresh = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;
    QAction* actZoomReset = nullptr;
    QAction* actExit = nullptr;
    QAction* actHelp = nullptr;
    QAction* actDevTools = nullptr;
    // Whether F4 was refused in the kiosk already: the log says so once.
    bool m_developerToolsRefused = false;
    QTimer Timer1;
    QTimer TimerService;
    QTimer ZoomRestore;
};
