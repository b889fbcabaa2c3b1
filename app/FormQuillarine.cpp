#include "FormQuillarine.h"

#include "BrowserHost.h"
#include "ClassCheckService.h"
#include "ClassDebug.h"
#include "ClassQuillarine.h"
#include "CodePage.h"
#include "DeveloperTools.h"
#include "DownloadFolder.h"
#include "ExecutablePaths.h"
#include "FormPIN.h"
#include "FullScreenSetting.h"
#include "IniSections.h"
#include "InstallationSettings.h"
#include "KioskLock.h"
#include "MachineStore.h"
#include "PassphraseDigest.h"
#include "ProductVersion.h"
#include "StartAddress.h"
#include "SystemLog.h"
#include "TerminalId.h"
#include "ZoomLevel.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QSessionManager>
#include <QStatusBar>
#include <QWindow>

namespace {

constexpr int StatusPanelWidths[] = {350, 150, 200};
constexpr int MessageWaitMs = 100;

// A settings file damaged by hand or by the disk is read for what it still holds; the log says
// what is passed over, once a start, so that a technician finds why a setting has no effect.
void LogSettingsProblem(const ProfileFile& file)
{
    const QString problem = file.Problem();
    if (!problem.isEmpty())
        DebugLog(QStringLiteral("The settings file %1 is read in part: %2")
                     .arg(file.FileName(), problem));
}

} // namespace

TfoQuillarine::TfoQuillarine(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(ExecutablePaths::IniFileName())
    , m_placement(*this)
{
    FormCreate(arguments);
}

TfoQuillarine::~TfoQuillarine()
{
    FormDestroy();
}

void TfoQuillarine::FormCreate(const QStringList& arguments)
{
    setObjectName(QStringLiteral("TfoQuillarine"));
    setWindowTitle(QLatin1StringView(Product::Title));
    m_placement.SetNormalGeometry(QRect(616, 409, 928, 477));
    setWindowState(Qt::WindowMaximized);
    CreateStatusBar();
    CreateActions();

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfoQuillarine::Timer1Timer);
    TimerService.setInterval(30000);
    connect(&TimerService, &QTimer::timeout, this, &TfoQuillarine::TimerServiceTimer);
    TimerService.start();
    ZoomRestore.setInterval(5000);
    connect(&ZoomRestore, &QTimer::timeout, this, &TfoQuillarine::ZoomRestoreTimer);
    ZoomRestore.start();
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TfoQuillarine::SessionCommitData,
            Qt::DirectConnection);

    CheckService();
    m_controller = std::make_unique<TQuillarine>();
    m_controller->SetMainWindow(this);
    LogSettingsProblem(m_settings);
    LogSettingsProblem(ProfileFile(TQuillarine::GetOptionsFileName()));
    m_commandLine = ReadCommandLine(arguments);
    // Only the origin of the start address matters to the browser, and the terminal id is no
    // part of it. The kiosk's user may save downloads into its downloads folder alone.
    m_browser = std::make_unique<BrowserHost>(
        *this, *this, ComposeStartAddress(m_commandLine, QString(), GetPageLanguage()),
        IsConnectMode() ? std::optional(DownloadFolder()) : std::nullopt);
    if (IsConnectMode())
        statusBar()->hide();
}

void TfoQuillarine::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int panel = 0; panel < 3; ++panel) {
        m_statusPanels[panel] = new QLabel(bar);
        m_statusPanels[panel]->setFixedWidth(StatusPanelWidths[panel]);
        m_statusPanels[panel]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(m_statusPanels[panel]);
    }
}

void TfoQuillarine::CreateActions()
{
    actRefresh = AddAction("actRefresh", Qt::Key_F5);
    actZoomIn = AddAction("actZoomIn", Qt::Key_F6);
    actZoomOut = AddAction("actZoomOut", Qt::Key_F7);
    actZoomReset = AddAction("actZoomReset", Qt::Key_F8);
    actExit = AddAction("actExit", Qt::Key_F12);
    actHelp = AddAction("actHelp", Qt::Key_F1);
    actDevTools = AddAction("actDevTools", Qt::Key_F4);
    connect(actRefresh, &QAction::triggered, this, &TfoQuillarine::actRefreshExecute);
    connect(actZoomIn, &QAction::triggered, this, &TfoQuillarine::actZoomInExecute);
    connect(actZoomOut, &QAction::triggered, this, &TfoQuillarine::actZoomOutExecute);
    connect(actZoomReset, &QAction::triggered, this, &TfoQuillarine::actZoomResetExecute);
    connect(actExit, &QAction::triggered, this, &TfoQuillarine::actExitExecute);
    connect(actHelp, &QAction::triggered, this, &TfoQuillarine::actHelpExecute);
    connect(actDevTools, &QAction::triggered, this, &TfoQuillarine::actDevToolsExecute);
}

QAction* TfoQuillarine::AddAction(const char* name, Qt::Key key)
{
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void TfoQuillarine::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TfoQuillarine::FormShow()
{
    if (!m_shown) {
        // The terminal id must exist before anything else happens, or the program ends here.
        if (!GetTerminalId())
            return;
        m_browser->CreateBrowser();
        if (IsConnectMode())
            m_browser->KeepTryingPages();
        Timer1.start();
        if (!IsConnectMode()) {
            const std::optional<QString> terminalId = GetTerminalId();
            if (!terminalId)
                return;
            LoadStartPage(*terminalId);
        }
        m_shown = true;
    }
    m_statusPanels[2]->setText(QStringLiteral("Build v.") + QLatin1StringView(Product::BuildDate));
}

void TfoQuillarine::Timer1Timer()
{
    Timer1.stop();
    if (!IsConnectMode()) {
        ComeToFront(true);
        return;
    }
    if (IsFullScreenKiosk()) {
        setWindowFlag(Qt::FramelessWindowHint, true);
        m_placement.ShowFullScreen();
        LockTaskSwitching();
    }
    // Maximises the windowed kiosk; the full-screen one stays as it is.
    ComeToFront(true);
    // The page is loaded into the window's final size.
    ProcessMessages();
    if (const std::optional<QString> terminalId = GetTerminalId())
        LoadStartPage(*terminalId);
}

void TfoQuillarine::TimerServiceTimer()
{
    CheckService();
}

void TfoQuillarine::ZoomRestoreTimer()
{
    if (m_browser->RestoreZoom())
        ZoomRestore.stop();
}

void TfoQuillarine::LockTaskSwitching()
{
    if (QWindow* window = windowHandle())
        KioskLock::Lock(*window);
}

void TfoQuillarine::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfoQuillarine::FormCloseQuery()
{
    if (IsFullScreenKiosk())
        return false;
    // Page calls still arrive while the worker is awaited; none of them may start a reading
    // that would keep the window waiting for a card.
    m_controller->EndReadings();
    // Without limit: the worker reports to the controller, which goes with the window.
    m_controller->WaitForThread();
    m_controller->SetMainWindow(nullptr);
    m_closing = true;
    ProcessMessages();
    ProcessMessages();
    return true;
}

void TfoQuillarine::SessionCommitData(QSessionManager& manager)
{
    // Every save of the session comes here, checkpoints included, and the program goes on
    // running after most of them: only the kiosk's refusal belongs here, and the clean-up is
    // the real quit's. Refusing needs the session manager's leave to interact.
    if (IsFullScreenKiosk() && manager.allowsInteraction())
        manager.cancel();
}

void TfoQuillarine::FormDestroy()
{
    // Ending without the close question (the exit passphrase) must not leave a worker behind
    // that reports to a controller that is gone.
    if (m_controller->IsReading()) {
        m_controller->EndReadings();
        m_controller->SetMainWindow(nullptr);
        m_closing = true;
        m_controller->WaitForThread();
    }
    // The browser answers its notifications through the controller until it is gone.
    m_browser.reset();
    m_controller.reset();
}

void TfoQuillarine::SetStatusText(const QString& text)
{
    if (m_closing)
        return;
    // The status bar shows what the system's 8-bit text can hold, like every other place.
    m_statusPanels[0]->setText(FromAnsi(ToAnsi(text)));
}

void TfoQuillarine::LoadUrl(const QString& address)
{
    m_browser->LoadUrl(address);
}

void TfoQuillarine::ExecuteScript(const QString& script)
{
    m_browser->ExecuteScript(script);
}

const QString& TfoQuillarine::CurrentUrl() const
{
    return m_browser->CurrentUrl();
}

void TfoQuillarine::BringToFront()
{
    ComeToFront(false);
}

// Opened without a loop of its own, so that whatever stops the reading meanwhile runs in the
// program's loop and can close the prompt. Being modal, it is given the keyboard as it comes up,
// with or without a window manager; so is the exit prompt.
void TfoQuillarine::AskPin(std::function<void(QString)> answer)
{
    CancelPin();
    auto* dialog = new TfoPIN(this);
    connect(dialog, &QDialog::finished, this, [dialog, answer = std::move(answer)](int result) {
        answer(result == QDialog::Accepted ? dialog->TakePin() : QString());
        dialog->deleteLater();
    });
    m_pinDialog = dialog;
    dialog->open();
}

void TfoQuillarine::CancelPin()
{
    if (m_pinDialog)
        m_pinDialog->reject();
}

void TfoQuillarine::HandleRestoreMessage(const QByteArray& message)
{
    if (message == RestoreMessage)
        ComeToFront(true);
}

// Without a window manager nobody else gives the window the keyboard.
void TfoQuillarine::ComeToFront(bool maximise)
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // The full-screen kiosk is this platform's borderless maximised window already.
    if (maximise && !isFullScreen())
        m_placement.ShowMaximised();
    raise();
    // An open PIN prompt keeps the keyboard: coming to the front a moment after the window
    // shows, or when a reading starts, must not take the card holder's keys away from it.
    if (m_pinDialog) {
        m_pinDialog->raise();
        m_pinDialog->activateWindow();
    } else {
        activateWindow();
    }
}

std::optional<QString> TfoQuillarine::GetTerminalId()
{
    MachineStore store;
    const std::optional<QString> terminalId = ObtainTerminalId(store, m_settings);
    if (!m_storeProblemLogged) {
        const QString notice = StoreProblemNotice(store);
        m_storeProblemLogged = !notice.isEmpty();
        if (m_storeProblemLogged)
            DebugLog(notice);
    }
    if (!terminalId) {
        const QString message = QString::fromLatin1(NoTerminalIdText);
        // Written before the box shows: a kiosk may have nobody at it to read the box.
        DebugLog(message);
        SystemLogError(message);
        QMessageBox::information(this, QStringLiteral("Quillarine"), message);
        // Never 0, which the kiosk's session takes for the exit passphrase: it starts the client
        // again after a pause instead, as after any other failure.
        EndProgram(NoTerminalIdExitCode);
    }
    return terminalId;
}

QString TfoQuillarine::GetPageLanguage() const
{
    return PageLanguage(QLocale::system().language());
}

void TfoQuillarine::LoadStartPage(const QString& terminalId)
{
    const QString address = ComposeStartAddress(m_commandLine, terminalId, GetPageLanguage());
    m_browser->SetStartPage(address);
    LoadUrl(address);
}

bool TfoQuillarine::IsConnectMode() const
{
    return m_commandLine.IsConnectMode();
}

double TfoQuillarine::ReadZoomLevel() const
{
    return ::ReadZoomLevel(MachineStore());
}

void TfoQuillarine::WriteZoomLevel(double level)
{
    MachineStore store;
    ::WriteZoomLevel(store, level);
}

void TfoQuillarine::actRefreshExecute()
{
    m_browser->Refresh();
}

void TfoQuillarine::actZoomInExecute()
{
    m_browser->ZoomIn();
}

void TfoQuillarine::actZoomOutExecute()
{
    m_browser->ZoomOut();
}

void TfoQuillarine::actZoomResetExecute()
{
    m_browser->ZoomReset();
}

void TfoQuillarine::actDevToolsExecute()
{
    if (DeveloperToolsAllowed(IsConnectMode())) {
        m_browser->ShowDevTools();
        return;
    }
    if (!m_developerToolsRefused)
        DebugLog(QStringLiteral("The developer tools are not allowed in the kiosk: the "
                                "installation's KioskDeveloperTools is off"));
    m_developerToolsRefused = true;
}

void TfoQuillarine::actExitExecute()
{
    if (!IsConnectMode())
        return;
    QInputDialog prompt(this);
    prompt.setWindowTitle(QStringLiteral("Quit?"));
    prompt.setLabelText(QStringLiteral("Do you really want to quit?"));
    prompt.setTextEchoMode(QLineEdit::Password);
    // One '*' for each typed character, whatever the style's own mask character is.
    if (auto* field = prompt.findChild<QLineEdit*>()) {
        field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        // The prompt closed at once on the last try: this one says why nothing happened then.
        if (m_exitPassphraseRefused)
            field->setPlaceholderText(QStringLiteral("The last passphrase was refused."));
    }
    const QString typed = prompt.exec() == QDialog::Accepted ? prompt.textValue() : QString();
    // Without a window manager the keyboard would stay with the root window once the prompt
    // has gone, and F12 would reach nobody.
    ComeToFront(false);
    const PassphraseDigest::Check check =
        PassphraseDigest::Verify(InstallationSettings::ExitPassphrase(), typed);
    // An empty answer is no try.
    m_exitPassphraseRefused = !typed.isEmpty() && check != PassphraseDigest::Check::Matches;
    switch (check) {
    case PassphraseDigest::Check::Matches:
        // At once, without the close question: a full-screen kiosk would refuse it.
        EndProgram(0);
        break;
    case PassphraseDigest::Check::NotSet:
        LogPassphraseProblem(QStringLiteral("No exit passphrase is set: the exit prompt cannot "
                                            "end the program"));
        break;
    case PassphraseDigest::Check::Unreadable:
        LogPassphraseProblem(QStringLiteral("The exit passphrase setting is not a digest made by "
                                            "--hash-passphrase: the exit prompt cannot end the "
                                            "program"));
        break;
    case PassphraseDigest::Check::DoesNotMatch:
        // That someone tried is worth a line; what was typed never is.
        if (m_exitPassphraseRefused)
            DebugLog(QStringLiteral("A passphrase typed at the exit prompt was refused"));
        break;
    }
}

void TfoQuillarine::LogPassphraseProblem(const QString& problem)
{
    if (m_passphraseProblemLogged)
        return;
    m_passphraseProblemLogged = true;
    DebugLog(problem);
}

void TfoQuillarine::actHelpExecute()
{
    const QDir twoAbove(ExecutablePaths::ExecutableFolder() + QStringLiteral("../.."));
    const QString tool =
        QDir::cleanPath(twoAbove.absoluteFilePath(InstallationSettings::RemoteSupportTool()));
    QProcess::startDetached(tool, QStringList());
}

bool TfoQuillarine::IsFullScreenKiosk() const
{
    return IsConnectMode() && MeansFullScreen(m_settings.ReadString(
                                  IniSections::Quillarine, QStringLiteral("fullscreen"), {}));
}

void TfoQuillarine::ProcessMessages()
{
    QCoreApplication::processEvents();
    // An idle window may get no message for seconds; a short timer bounds the wait for one.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(MessageWaitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TfoQuillarine::EndProgram(int exitCode)
{
    QCoreApplication::exit(exitCode);
}
