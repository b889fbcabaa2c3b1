#pragma once

#include "PcscApi.h"
#include "ReadingRequest.h"
#include "WorkerOwner.h"

#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

class PinRequest;
class SessionWindow;
class TSmartCardThread;

// The reading-session controller: the one object through which the client asks for card
// readings and through which a running reading reaches the main window. It lives on the UI
// thread; its workers reach it from theirs only through GetCookie, the proxy account and
// CleanThread, and otherwise through hand-overs that run on the UI thread.
class TQuillarine : public WorkerOwner
{
public:
    // The workers reach the card through pcsc, which must outlive the controller.
    explicit TQuillarine(PcscApi& pcsc = SystemPcsc());
    // Waits until every worker it started has ended, so none reports to it once it is gone.
    ~TQuillarine() override;
    TQuillarine(const TQuillarine&) = delete;
    TQuillarine& operator=(const TQuillarine&) = delete;

    // The window the readings show in; none (nullptr) while the window closes, and then
    // nothing reaches it any more.
    void SetMainWindow(SessionWindow* window) { m_mainWindow = window; }

    // Starts a reading with the page's arguments. While a worker runs, it is asked to stop
    // and the reading waits until it has ended; of the readings that wait, only the newest is
    // kept. So there is never more than one worker, and it is the newest call's.
    void ReadEid(const QString& pageAddress, const QString& postProcessAddress,
                 const QString& serviceAddress, const QString& statusFunction,
                 const QString& navigatorText, const QString& debugText, const QString& cookie);
    // Asks the running worker to stop and drops the reading that waits for it; does not wait.
    void CancelReading();
    // Cancels the reading for good: the window is closing, and no later call starts one.
    void EndReadings();
    // Waits until no worker runs and none waits to start, running the workers' hand-overs
    // meanwhile.
    void WaitForThread();
    void CleanThread(TSmartCardThread* worker) override;
    // Whether a worker runs or a reading waits for one to end.
    bool IsReading() const;

    // What the workers show, on the UI thread; nothing while there is no main window.
    void ExecuteScript(const QString& script) override;
    void ShowStatus(const QString& text, StatusLine line = StatusLine::Written) override;
    void NavigateTo(const QString& address) override;
    void BringToFront() override;
    void AskPin(const std::shared_ptr<PinRequest>& request) override;
    void CancelPin() override;

    // The page's cookie of the most recent reading request; any thread may read it while the
    // UI thread replaces it.
    QString GetCookie() const override;
    void SetCookie(const QString& cookie);

    // "options.ini" in the parent folder of the executable's folder.
    static QString GetOptionsFileName();

    // "ProxyLogin" and "ProxyPassword" of section "Quillarine" in the options file, read
    // afresh at each call; empty when missing. Safe on any thread.
    QString GetProxyLogin() const override;
    QString GetProxyPassword() const override;

private:
    // A reading request as it waits for the running worker to end.
    struct PendingReading
    {
        ReadingRequest request;
        QString cookie;
    };

    void StartWorker(PendingReading reading);
    // On the UI thread, once the worker's thread has ended.
    void WorkerEnded();
    void StopCurrentWorker();

    PcscApi& m_pcsc;
    SessionWindow* m_mainWindow = nullptr;

    // Set and signalled by the UI thread, compared and cleared by the ending worker.
    mutable QMutex m_workerLock;
    TSmartCardThread* m_currentWorker = nullptr;

    // The rest belongs to the UI thread. The worker from its start until the UI thread has
    // seen its thread end: a new one starts only after that.
    TSmartCardThread* m_runningWorker = nullptr;
    std::optional<PendingReading> m_pending;
    bool m_readingsEnded = false;

    mutable QMutex m_cookieLock;
    QString m_cookie;
};
