#pragma once

#include "AppletController.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PinRequest;
class SessionWindow;
class TSmartCardThread;

// The reading-session controller: the one object through which the client asks for card
// readings and through which a running reading reaches the main window. It lives on the UI
// thread; its workers reach it from theirs only through GetCookie, the proxy account and
// CleanThread, and otherwise through hand-overs that run on the UI thread.
class TQuillarine : public AppletController
{
public:
    TQuillarine();
    // Waits until every worker it started has ended, so none reports to it once it is gone.
    ~TQuillarine() override;
    TQuillarine(const TQuillarine&) = delete;
    TQuillarine& operator=(const TQuillarine&) = delete;

    // The window the readings show in; none (nullptr) while the window closes, and then
    // nothing reaches it any more.
    void SetMainWindow(SessionWindow* window) { m_mainWindow = window; }

    // Starts a reading with the page's arguments, after stopping the running one and waiting
    // for it (bounded).
    void ReadEid(const QString& pageAddress, const QString& postProcessAddress,
                 const QString& serviceAddress, const QString& statusFunction,
                 const QString& navigatorText, const QString& debugText, const QString& cookie);
    // Asks the running worker to stop; does not wait for it.
    void CancelReading();
    // Waits until no worker is current, running the workers' hand-overs meanwhile. Bounded,
    // it gives up after 100 passes of 100 ms.
    void WaitForThread(bool bounded);
    // A worker's last act, on its own thread.
    void CleanThread(TSmartCardThread* worker);
    // Whether a worker is current.
    bool IsReading() const;

    // What the workers show, on the UI thread; nothing while there is no main window.
    void ExecuteScript(const QString& script);
    void ShowStatus(const QString& text);
    void NavigateTo(const QString& address);
    void BringToFront();
    // Opens the window's PIN prompt for the request, which gets the answer; without a window,
    // or once the request is withdrawn, it is answered as cancelled at once.
    void AskPin(const std::shared_ptr<PinRequest>& request);
    // Closes the window's open PIN prompt as its Cancel does.
    void CancelPin();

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
    // Passes of 100 ms, each followed by the UI thread's pending events, until done holds or
    // the passes (none: no limit) are spent.
    static void PassUntil(const std::function<bool()>& done, std::optional<int> passes);
    int LiveWorkers() const;

    SessionWindow* m_mainWindow = nullptr;

    // Replaced and signalled by the UI thread, compared and cleared by the ending worker.
    mutable QMutex m_workerLock;
    TSmartCardThread* m_currentWorker = nullptr;
    // Workers started and not yet cleaned, the current one and any that outlived a bounded
    // wait.
    int m_liveWorkers = 0;

    mutable QMutex m_cookieLock;
    QString m_cookie;
};
