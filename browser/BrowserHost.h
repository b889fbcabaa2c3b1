#pragma once

#include "AlertLog.h"
#include "ClassExtension.h"
#include "DownloadFolder.h"
#include "OriginPolicy.h"
#include "PageLogBudget.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

class BrowserPage;
class BrowserWindow;
class NativeEndpoint;
class QAuthenticator;
class QMainWindow;
class QUrl;
class QWebChannel;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

// The embedded browser of the main window: it shows the service's web application, gives its
// pages the extension through which they ask for card readings, answers the browser's
// notifications, and carries out the window's browser actions. Everything runs on the UI
// thread.
class BrowserHost : public QObject
{
    Q_OBJECT
public:
    // Where a download is to be saved; empty to drop it.
    using SaveFileChooser = std::function<QString(const QString& suggestedName)>;

    // Pages of the start address's origin are served when no allowed origins are set. With a
    // downloads folder, as in the kiosk, downloads are saved there only.
    BrowserHost(QMainWindow& mainWindow, BrowserWindow& window, const QString& startAddress,
                std::optional<DownloadFolder> downloadFolder = std::nullopt);
    ~BrowserHost() override;

    // Makes the browser, empty, as the window's central widget, with the client's user agent,
    // proxy, page extension, notification handlers and stored zoom level. Once, before any
    // address is loaded.
    void CreateBrowser();
    // The kiosk's way past a page that cannot be loaded: in place of the engine's error page a
    // notice of ours, and the page tried again until it loads (the start page, for the answer to
    // a form). Once, after CreateBrowser.
    void KeepTryingPages();

    void LoadUrl(const QString& address);
    // The page that the browser loads again when its render process has died.
    void SetStartPage(const QString& address) { m_startPage = address; }
    // Runs the script in the page's main frame; nothing before the first address change or
    // once the window is closing.
    void ExecuteScript(const QString& script);
    // The main-frame address last moved to; empty until then.
    const QString& CurrentUrl() const { return m_currentUrl; }

    // The window's actions.
    void Refresh();
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    void ShowDevTools();
    // Puts the stored zoom level back when the browser has lost it, and reloads the page;
    // true when it did, after which it need not be asked again.
    bool RestoreZoom();

    QWebEngineView* View() const { return m_view; }
    // Stands for the save dialog, as in tests.
    void SetSaveFileChooser(SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }

private:
    void ConnectNotifications();
    void ChromiumAddressChange(const QUrl& address);
    void ChromiumLoadError(const QWebEngineLoadingInfo& loading);
    void ChromiumStatusMessage(const QString& text);
    void ChromiumAuthCredentials(const QString& host, QAuthenticator* credentials, bool isProxy);
    void ChromiumDownloadHandler(QWebEngineDownloadRequest* download);
    void EndLogHours(PageLogBudget::Ending ending);

    double ZoomLevel() const;
    void SetZoomLevel(double level);
    void ChangeZoomLevel(double level);

    QMainWindow& m_mainWindow;
    BrowserWindow& m_window;
    OriginPolicy m_origins;
    AlertLog m_alerts;
    // Ends the pages' hours of the log within a minute of their end, so that what they dropped
    // is written even when the pages have gone quiet.
    QTimer m_logHours;
    QString m_currentUrl;
    QString m_startPage;
    TExtension m_extension;
    std::optional<DownloadFolder> m_downloadFolder;
    SaveFileChooser m_chooseSaveFile;

    // The profile outlives every page made with it.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebChannel> m_channel;
    std::unique_ptr<NativeEndpoint> m_endpoint;
    QPointer<QWebEngineView> m_view;
    BrowserPage* m_page = nullptr;
    // The page whose main frame last reported an address: where scripts run.
    QPointer<QWebEnginePage> m_mainFrame;
    QPointer<QWebEngineView> m_devTools;
};
