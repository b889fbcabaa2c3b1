/*
 * Joins a real browser host and reading-session controller in one window that tests can drive.
 * Loading a page and evaluating a script each wait for the page with a time limit, while page work
 * asked of the window is passed on to the browser. The controller knows the window before the
 * browser is created, and its thread is waited for before any member is destroyed.
 */
#include "TestWindow.h"

#include "EventWait.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

TestWindow::TestWindow(const QString& startAddress, double storedZoomLevel)
    : m_browser(*this, *this, startAddress)
    , m_zoomLevel(storedZoomLevel)
{
    m_controller.SetMainWindow(this);
    resize(800, 600);
    show();
    // Not before this body: m_zoomLevel is declared after m_browser, so it is set only once the
    // host is constructed.
    m_browser.CreateBrowser();
}

TestWindow::~TestWindow()
{
    m_controller.CancelReading();
    m_controller.SetMainWindow(nullptr);
    m_closing = true;
    // Waits here because the browser and status texts are destroyed right after this body.
    m_controller.WaitForThread();
}

bool TestWindow::Load(const QString& address, std::chrono::milliseconds timeout)
{
    QWebEnginePage* page = m_browser.View()->page();
    std::optional<bool> finished;
    const QMetaObject::Connection connection =
        QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { finished = ok; });
    m_browser.LoadUrl(address);
    const bool done = WaitUntil([&] { return finished.has_value(); }, timeout);
    // The slot writes to a local of this call, so after a timeout a late finish must not reach it.
    QObject::disconnect(connection);
    return done && *finished;
}

QString TestWindow::Evaluate(const QString& script)
{
    // Shared with the callback, which may come after the wait has given up.
    const auto result = std::make_shared<std::optional<QString>>();
    m_browser.View()->page()->runJavaScript(
        script, [result](const QVariant& value) { *result = value.toString(); });
    WaitUntil([&] { return result->has_value(); }, std::chrono::seconds(10));
    return result->value_or(QString());
}

void TestWindow::SetStatusText(const QString& text)
{
    m_statusTexts << text;
}

void TestWindow::LoadUrl(const QString& address)
{
    m_browser.LoadUrl(address);
}

void TestWindow::ExecuteScript(const QString& script)
{
    m_browser.ExecuteScript(script);
}
