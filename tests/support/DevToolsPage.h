#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Boost 1.74's Asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <optional>
#include <string>

// A page of the client's browser through the browser's own remote debugging port, which Qt
// WebEngine opens when the program runs with QTWEBENGINE_REMOTE_DEBUGGING: the test presses
// the page's buttons with the browser's mouse events, as a visitor's mouse does, and reads what
// the page shows. The page stays the same through its navigations.
class DevToolsPage
{
public:
    DevToolsPage(std::string host, unsigned short port);
    ~DevToolsPage();
    DevToolsPage(const DevToolsPage&) = delete;
    DevToolsPage& operator=(const DevToolsPage&) = delete;

    // Waits until the browser lists a page whose address begins with the prefix, and attaches
    // to it.
    bool Attach(const QString& addressPrefix, std::chrono::milliseconds timeout);

    // The expression's value in the page; null when it has none or cannot be evaluated (the
    // page changing, say).
    QJsonValue Evaluate(const QString& expression);
    // Waits until the expression is true in the page.
    bool WaitUntilTrue(const QString& expression, std::chrono::milliseconds timeout);
    // Waits until the page's viewport is as wide as the screen. The client's window takes its
    // final size a second after it shows, and a press computed for the page's layout before
    // that lands where the element no longer is.
    bool WaitUntilFillingTheScreen(std::chrono::milliseconds timeout);
    // Presses and releases the left mouse button over the middle of the element with that id;
    // false when the page has no such element.
    bool Click(const QString& elementId);

private:
    std::optional<std::string> PageSocketPath(const QString& addressPrefix);
    // The result of the command, or nothing when the browser reported an error or did not
    // answer in time.
    std::optional<QJsonObject> Call(const QString& method, const QJsonObject& parameters);
    std::optional<std::string> Read();

    using Socket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    const std::string m_host;
    const unsigned short m_port;
    boost::asio::io_context m_io;
    std::optional<Socket> m_socket;
    int m_lastId = 0;
};
