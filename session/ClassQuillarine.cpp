#include "ClassQuillarine.h"

#include "ClassDebug.h"
#include "ClassSmartCardThread.h"
#include "ExecutablePaths.h"
#include "IniSections.h"
#include "PageLogBudget.h"
#include "PinRequest.h"
#include "ProductVersion.h"
#include "ProfileFile.h"
#include "SessionWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QThread>

namespace {

constexpr unsigned long PassMs = 100;

QString ReadOption(const char* key)
{
    return ProfileFile(TQuillarine::GetOptionsFileName())
        .ReadString(IniSections::Quillarine, QLatin1String(key), QString());
}

} // namespace

TQuillarine::TQuillarine(PcscApi& pcsc)
    : m_pcsc(pcsc)
{
    DebugLog(QStringLiteral("Starting ") + QLatin1StringView(Product::BuildDate));
}

TQuillarine::~TQuillarine()
{
    // Cleared first, so that the hand-overs run by WaitForThread below find no window and do
    // nothing.
    m_mainWindow = nullptr;
    m_readingsEnded = true;
    // A reading left here would be started by WorkerEnded during the wait, and the wait would last
    // for it too.
    m_pending.reset();
    StopCurrentWorker();
    WaitForThread();
}

void TQuillarine::ReadEid(const QString& pageAddress, const QString& postProcessAddress,
                          const QString& serviceAddress, const QString& statusFunction,
                          const QString& navigatorText, const QString& debugText,
                          const QString& cookie)
{
    // A page may call again and again, with any arguments: what a call writes is the pages'.
    PageLogBudget& pageLog = PageLogBudget::Pages();
    pageLog.Log(QStringLiteral("Read eId  ") + pageAddress + QLatin1Char(' ') + serviceAddress +
                QLatin1Char(' ') + QString::number(reinterpret_cast<quintptr>(this)));
    if (m_readingsEnded) {
        pageLog.Log(QStringLiteral("Read eId refused: the window is closing"));
        return;
    }
    PendingReading reading{ReadingRequest{.pageAddress = pageAddress,
                                          .postProcessAddress = postProcessAddress,
                                          .serviceAddress = serviceAddress,
                                          .statusFunction = statusFunction,
                                          .navigatorText = navigatorText,
                                          .debugText = debugText},
                           cookie};
    if (!m_runningWorker) {
        StartWorker(std::move(reading));
        return;
    }
    // Waiting here, in a loop of its own, would let a later call start a worker beside the
    // one this call starts; the running worker's end starts the newest request instead.
    {
        QMutexLocker locker(&m_workerLock);
        if (m_currentWorker) {
            pageLog.Log(QStringLiteral("Cleaning previous read"));
            m_currentWorker->Stop();
        }
    }
    m_pending = std::move(reading);
}

void TQuillarine::StartWorker(PendingReading reading)
{
    SetCookie(reading.cookie);
    auto* worker = new TSmartCardThread(*this, m_pcsc, std::move(reading.request));
    // The worker lives in this thread, so both run here once its thread has ended.
    QObject::connect(worker, &QThread::finished, worker, [this] { WorkerEnded(); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_runningWorker = worker;
    {
        QMutexLocker locker(&m_workerLock);
        m_currentWorker = worker;
    }
    worker->start();
}

void TQuillarine::WorkerEnded()
{
    m_runningWorker = nullptr;
    if (!m_pending)
        return;
    PendingReading reading = std::move(*m_pending);
    // A moved-from optional still holds a value; without the reset, IsReading would stay true and
    // the emptied request would start again.
    m_pending.reset();
    StartWorker(std::move(reading));
}

void TQuillarine::StopCurrentWorker()
{
    QMutexLocker locker(&m_workerLock);
    if (m_currentWorker)
        m_currentWorker->Stop();
}

void TQuillarine::CancelReading()
{
    DebugLog(QStringLiteral("Cancel Reading"));
    m_pending.reset();
    StopCurrentWorker();
}

void TQuillarine::EndReadings()
{
    m_readingsEnded = true;
    CancelReading();
}

// Passes of 100 ms, each followed by the UI thread's pending events.
void TQuillarine::WaitForThread()
{
    while (IsReading()) {
        QThread::msleep(PassMs);
        // The worker may be blocked in a hand-over to this thread, and its finished signal arrives
        // as an event too; without this call the loop would not end.
        QCoreApplication::processEvents();
    }
}

void TQuillarine::CleanThread(TSmartCardThread* worker)
{
    QMutexLocker locker(&m_workerLock);
    // A worker starts only once the one before has ended, so the ending one is the current one.
    Q_ASSERT(worker == m_currentWorker);
    DebugLog(QStringLiteral("Cleaning thread"));
    m_currentWorker = nullptr;
}

bool TQuillarine::IsReading() const
{
    // Not m_currentWorker, which is already null while the thread is still finishing.
    return m_runningWorker != nullptr || m_pending.has_value();
}

void TQuillarine::ExecuteScript(const QString& script)
{
    if (m_mainWindow)
        m_mainWindow->ExecuteScript(script);
}

void TQuillarine::ShowStatus(const QString& text, StatusLine line)
{
    if (!m_mainWindow)
        return;
    m_mainWindow->SetStatusText(text);
    // A line marked LeftOut still shows in the status bar; only the log is spared the repetition.
    if (line == StatusLine::Written)
        DebugLog(QStringLiteral("Status = ") + text);
}

void TQuillarine::NavigateTo(const QString& address)
{
    if (!m_mainWindow)
        return;
    DebugLog(QStringLiteral("navigate to ") + address);
    m_mainWindow->LoadUrl(address);
}

void TQuillarine::BringToFront()
{
    if (m_mainWindow)
        m_mainWindow->BringToFront();
}

void TQuillarine::AskPin(const std::shared_ptr<PinRequest>& request)
{
    // The worker posts this call and then waits on the request, so Stop may have withdrawn it
    // before the call runs. It is answered with empty text instead of opening a prompt.
    if (!m_mainWindow || request->Withdrawn()) {
        request->Answer(QString());
        return;
    }
    // The callback's own shared_ptr keeps the request alive for as long as the window holds the
    // callback.
    m_mainWindow->AskPin([request](QString pin) { request->Answer(std::move(pin)); });
}

void TQuillarine::CancelPin()
{
    if (m_mainWindow)
        m_mainWindow->CancelPin();
}

QString TQuillarine::GetCookie() const
{
    QMutexLocker locker(&m_cookieLock);
    return m_cookie;
}

void TQuillarine::SetCookie(const QString& cookie)
{
    QMutexLocker locker(&m_cookieLock);
    m_cookie = cookie;
}

QString TQuillarine::GetOptionsFileName()
{
    QString folder = QDir::cleanPath(ExecutablePaths::ExecutableFolder() + QStringLiteral(".."));
    // cleanPath drops a trailing slash except at a root: "C:/App/bin/.." becomes "C:/App" and
    // needs one, "C:/bin/.." becomes "C:/" and does not.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("options.ini");
}

QString TQuillarine::GetProxyLogin() const
{
    return ReadOption("ProxyLogin");
}

QString TQuillarine::GetProxyPassword() const
{
    return ReadOption("ProxyPassword");
}
