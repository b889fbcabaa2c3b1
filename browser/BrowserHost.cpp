/*
 * Joins the web engine, the page extension and the main window's reading controller. CreateBrowser
 * builds the profile, view, page and channel in that order, and ConnectNotifications then routes
 * the engine's signals back here. An address change is the pivot: it updates m_currentUrl, which
 * the extension holds by reference, and cancels the reading begun under the former address. One
 * OriginPolicy serves the alerts, the native calls and the downloads. The zoom level is stored by
 * the window, and a timer closes the log's hours while the pages are quiet.
 */
#include "BrowserHost.h"

#include "BrowserPage.h"
#include "BrowserProxy.h"
#include "BrowserWindow.h"
#include "ClassCefStreamDownloadHandler.h"
#include "ClassDebug.h"
#include "ClassQuillarine.h"
#include "ExtensionEmulation.h"
#include "ExtensionSource.h"
#include "NativeEndpoint.h"
#include "PageRetry.h"
#include "RendererRecovery.h"
#include "SaveFileDialog.h"
#include "ZoomScale.h"

#include <QAuthenticator>
#include <QMainWindow>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

// m_alerts and m_extension take references to m_origins and m_currentUrl, so the class must go on
// declaring those two ahead of them: members are built in the order of declaration, not of this
// list.
BrowserHost::BrowserHost(QMainWindow& mainWindow, BrowserWindow& window,
                         const QString& startAddress, std::optional<DownloadFolder> downloadFolder)
    : m_mainWindow(mainWindow)
    , m_window(window)
    , m_origins(startAddress)
    , m_alerts(m_origins, PageLogBudget::Pages())
    , m_extension(window, m_origins, m_currentUrl)
    , m_downloadFolder(std::move(downloadFolder))
    , m_chooseSaveFile([this](const QString& suggestedName) {
        // Looked up when a download asks, through the captured this, and not when the chooser is
        // made.
        if (m_downloadFolder)
            return AskSaveFileNameIn(&m_mainWindow, suggestedName, m_downloadFolder->Path());
        return AskSaveFileName(&m_mainWindow, suggestedName);
    })
{
    m_logHours.setInterval(std::chrono::minutes(1));
    connect(&m_logHours, &QTimer::timeout, this,
            [this] { EndLogHours(PageLogBudget::Ending::Due); });
    m_logHours.start();
}

BrowserHost::~BrowserHost()
{
    // Pages first: the profile must outlive them.
    delete m_devTools;
    // The page is the view's child and goes with it. Both views are held in a QPointer, so if the
    // main window has already deleted them, these deletes act on null and do nothing.
    delete m_view;
    // Counts whose hour is still running would be lost with the object, so they are written now.
    EndLogHours(PageLogBudget::Ending::Now);
}

void BrowserHost::CreateBrowser()
{
    // The engine takes its proxy from the first profile on.
    ChooseProxy();
    // A profile made without a storage name is off the record: cookies and cache stay in memory
    // and end with it.
    m_profile = std::make_unique<QWebEngineProfile>();
    m_profile->setHttpUserAgent(QStringLiteral("Quillarine Client"));

    m_view = new QWebEngineView(&m_mainWindow);
    m_page = new BrowserPage(m_profile.get(), m_alerts, m_view);
    m_view->setPage(m_page);
    m_mainWindow.setCentralWidget(m_view);

    m_channel = std::make_unique<QWebChannel>();
    m_endpoint = std::make_unique<NativeEndpoint>(*m_page, m_origins, m_extension);
    m_channel->registerObject(QLatin1String(ExtensionEmulation::NativeObjectName),
                              m_endpoint.get());
    m_page->setWebChannel(m_channel.get());
    // Inserted before any address is loaded, because a script that runs at document creation
    // reaches only documents created after it was added.
    m_page->scripts().insert(
        ExtensionEmulation::Script(ExtensionSource::Name(), ExtensionSource::Text()));

    ConnectNotifications();
    // The reading belonged to the page that is gone; the reloaded page asks again if it wants one.
    new RendererRecovery(
        *m_page, [this] { m_window.Controller().CancelReading(); },
        [this] { LoadUrl(m_startPage); });
    // Set without writing it back: a stored level that the engine cannot show is replaced on
    // screen only, and the stored value stays until the user changes the zoom.
    SetZoomLevel(ZoomScale::NearestShowable(m_window.ReadZoomLevel()));
}

void BrowserHost::KeepTryingPages()
{
    m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    new PageRetry(*m_page, *m_view, m_startPage);
}

void BrowserHost::ConnectNotifications()
{
    connect(m_page, &QWebEnginePage::urlChanged, this, &BrowserHost::ChromiumAddressChange);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &BrowserHost::ChromiumLoadError);
    connect(m_page, &QWebEnginePage::linkHovered, this, &BrowserHost::ChromiumStatusMessage);
    connect(m_page, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl& address, QAuthenticator* credentials) {
                ChromiumAuthCredentials(address.host(), credentials, false);
            });
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* credentials, const QString& proxyHost) {
                ChromiumAuthCredentials(proxyHost, credentials, true);
            });
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this,
            &BrowserHost::ChromiumDownloadHandler);
}

void BrowserHost::LoadUrl(const QString& address)
{
    if (m_page)
        m_page->load(QUrl(address));
}

void BrowserHost::ExecuteScript(const QString& script)
{
    // m_mainFrame is null until the first address change and becomes null again when the page is
    // destroyed, so a late script is dropped instead of reaching a dead page.
    if (m_window.Closing() || !m_mainFrame)
        return;
    m_mainFrame->runJavaScript(script);
}

void BrowserHost::ChromiumAddressChange(const QUrl& address)
{
    // Set ahead of the test below, so that scripts have their page even when the address counts as
    // unchanged.
    m_mainFrame = m_page;
    const QString text = address.toString(QUrl::FullyEncoded);
    // A page that only marks its own address with "#" keeps its reading.
    if (text == m_currentUrl || text == m_currentUrl + QLatin1Char('#'))
        return;
    // The "#" form is never stored over the plain one: from /a to /a# and back to /a, m_currentUrl
    // stays /a and the reading goes on. A move to /a#x differs from both forms and cancels it.
    m_currentUrl = text;
    m_window.Controller().CancelReading();
    m_window.SetStatusText(QStringLiteral("Idle."));
}

void BrowserHost::ChromiumLoadError(const QWebEngineLoadingInfo& loading)
{
    // A page the server answered with an HTTP error status is still a page.
    if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return;
    DebugLog(QStringLiteral("ChromiumLoadError %1 => %2: %3")
                 .arg(loading.url().toString(QUrl::FullyEncoded))
                 .arg(loading.errorCode())
                 .arg(loading.errorString()));
}

void BrowserHost::ChromiumStatusMessage(const QString& text)
{
    // The engine also reports an empty text when the pointer leaves a link; that is not worth a
    // line of the budget.
    if (!text.isEmpty())
        PageLogBudget::Pages().Log(QStringLiteral("Status: ") + text);
}

void BrowserHost::ChromiumAuthCredentials(const QString& host, QAuthenticator* credentials,
                                          bool isProxy)
{
    // The engine does not tell the authentication scheme; the field stays empty.
    DebugLog(QStringLiteral("Auth Credentials => %1 / %2 / ").arg(host, credentials->realm()));
    if (!isProxy) {
        // Untouched, the engine would send the empty credentials it was handed; a cleared
        // authenticator is its sign for no answer.
        *credentials = QAuthenticator();
        return;
    }
    TQuillarine& controller = m_window.Controller();
    // The engine reads the answer from this object once the slot returns, so it must be filled in
    // here and not later. Only the login is logged, never the password.
    credentials->setUser(controller.GetProxyLogin());
    credentials->setPassword(controller.GetProxyPassword());
    DebugLog(QStringLiteral("Auth Credentials => ") + controller.GetProxyLogin());
}

void BrowserHost::ChromiumDownloadHandler(QWebEngineDownloadRequest* download)
{
    // A download that no page's content started has no page; its address is then empty, and the
    // origin policy decides on that.
    const QString page =
        download->page() ? download->page()->url().toString(QUrl::FullyEncoded) : QString();
    if (!m_origins.AllowsPage(page, QStringLiteral("Download"))) {
        download->cancel();
        return;
    }
    // Made before the file is chosen, because Holds compares resolved paths and refuses every name
    // while the folder does not exist.
    if (m_downloadFolder && !m_downloadFolder->Make()) {
        DebugLog(QStringLiteral("Download refused: the downloads folder %1 cannot be made")
                     .arg(m_downloadFolder->Path()));
        download->cancel();
        return;
    }
    const QString fileName = m_chooseSaveFile(download->suggestedFileName());
    if (fileName.isEmpty()) {
        download->cancel();
        return;
    }
    // The chooser may return any path, so its answer is checked and not just its starting folder.
    // With the folder /home/k/Downloads, /home/k/Downloads/a.pdf passes, while
    // /home/k/Downloads/sub/a.pdf and /home/k/Downloads/.profile are refused.
    if (m_downloadFolder && !m_downloadFolder->Holds(fileName)) {
        DebugLog(QStringLiteral("Download refused: %1 is not a file of the downloads folder %2")
                     .arg(fileName, m_downloadFolder->Path()));
        download->cancel();
        return;
    }
    new TCefStreamDownloadHandler(*download, fileName, m_window);
}

void BrowserHost::EndLogHours(PageLogBudget::Ending ending)
{
    // The alerts' lines go through the budget, so they come first.
    m_alerts.EndHours(ending);
    PageLogBudget::Pages().EndHour(ending);
}

void BrowserHost::Refresh()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void BrowserHost::ZoomIn()
{
    ChangeZoomLevel(ZoomLevel() + 1);
}

void BrowserHost::ZoomOut()
{
    ChangeZoomLevel(ZoomLevel() - 1);
}

void BrowserHost::ZoomReset()
{
    ChangeZoomLevel(0);
}

// The user's zoom actions all end here, and only here is the level stored. A step past the last
// showable level changes neither the screen nor the stored value.
void BrowserHost::ChangeZoomLevel(double level)
{
    // A level the engine cannot show would be stored without being on screen.
    if (!m_page || !ZoomScale::IsShowable(level))
        return;
    SetZoomLevel(level);
    m_window.WriteZoomLevel(level);
}

bool BrowserHost::RestoreZoom()
{
    if (!m_page)
        return false;
    // Brought into the showable range before comparing: a stored level outside it could never
    // match the screen, and each call would reload the page again.
    const double stored = ZoomScale::NearestShowable(m_window.ReadZoomLevel());
    // The current level is calculated back from the zoom factor, so rounding can keep it from
    // being exactly the stored number.
    if (ZoomScale::SameLevel(ZoomLevel(), stored))
        return false;
    SetZoomLevel(stored);
    Refresh();
    return true;
}

double BrowserHost::ZoomLevel() const
{
    return ZoomScale::LevelOf(m_page->zoomFactor());
}

void BrowserHost::SetZoomLevel(double level)
{
    m_page->setZoomFactor(ZoomScale::FactorOf(level));
}

void BrowserHost::ShowDevTools()
{
    if (!m_page)
        return;
    // Made at the first request and kept: closing the window only hides it, so later calls just
    // bring it to the front.
    if (!m_devTools) {
        // A window of the main window's own: above it, and gone with it.
        m_devTools = new QWebEngineView(&m_mainWindow);
        m_devTools->setWindowFlag(Qt::Window);
        m_devTools->setWindowTitle(QStringLiteral("Quillarine developer tools"));
        // The tools' page is on the same profile as the inspected one, which is why the destructor
        // has to delete this view before the profile goes.
        m_devTools->setPage(new QWebEnginePage(m_profile.get(), m_devTools));
        m_page->setDevToolsPage(m_devTools->page());
        m_devTools->resize(1000, 600);
    }
    m_devTools->show();
    m_devTools->raise();
    m_devTools->activateWindow();
}
