/*
 * Drives one browser page over its remote debugging port: an HTTP request lists the pages, and a
 * WebSocket to the chosen one carries JSON commands and answers. Attach has to succeed first,
 * since commands go through the socket it opens. Evaluate and Click build on Call, which writes a
 * command and takes messages from Read until the one with its id comes. A failed or late read
 * drops the socket, and later commands then fail at once until Attach is called again.
 */
#include "DevToolsPage.h"

#include "EventWait.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

// Bounds the wait for one message, not for a whole command: an event that comes ahead of the
// answer starts the time anew.
constexpr std::chrono::seconds AnswerTime{10};

} // namespace

DevToolsPage::DevToolsPage(std::string host, unsigned short port)
    : m_host(std::move(host))
    , m_port(port)
{}

DevToolsPage::~DevToolsPage()
{
    if (!m_socket)
        return;
    beast::error_code ignored;
    // Closes the connection without the WebSocket's closing handshake, so the destructor does not
    // wait for the browser; the error code overload keeps it from throwing.
    m_socket->next_layer().socket().close(ignored);
}

bool DevToolsPage::Attach(const QString& addressPrefix, std::chrono::milliseconds timeout)
{
    std::optional<std::string> path;
    // The lambda stores the path as well as testing it, so the path is set once the wait succeeds.
    // A browser that does not listen yet is simply asked again.
    if (!WaitUntil([&] { return (path = PageSocketPath(addressPrefix)).has_value(); }, timeout))
        return false;
    try {
        m_socket.emplace(m_io);
        m_socket->next_layer().connect(
            tcp::endpoint(boost::asio::ip::make_address(m_host), m_port));
        m_socket->handshake(m_host + ":" + std::to_string(m_port), *path);
        return true;
    } catch (const beast::system_error&) {
        // A socket that failed to connect must not stay: Call takes one that is present as
        // attached.
        m_socket.reset();
        return false;
    }
}

// Asks for the list on a connection of its own and gives the path of the first matching page's
// socket. A failure gives nothing, which Attach treats like a page not yet there.
std::optional<std::string> DevToolsPage::PageSocketPath(const QString& addressPrefix)
{
    beast::error_code error;
    beast::tcp_stream stream(m_io);
    stream.socket().connect(tcp::endpoint(boost::asio::ip::make_address(m_host), m_port), error);
    if (error)
        return std::nullopt;
    http::request<http::empty_body> request{http::verb::get, "/json/list", 11};
    request.set(http::field::host, m_host + ":" + std::to_string(m_port));
    http::write(stream, request, error);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    // A failed write keeps its error, so the one check below covers both steps.
    if (!error)
        http::read(stream, buffer, response, error);
    if (error)
        return std::nullopt;
    // The handshake wants the path alone, so the socket's address is cut after host and port; one
    // that names another host or port does not match.
    const QString socketPrefix =
        QStringLiteral("ws://%1:%2").arg(QString::fromStdString(m_host)).arg(m_port);
    const QJsonArray targets =
        QJsonDocument::fromJson(QByteArray::fromStdString(response.body())).array();
    for (const QJsonValue& target : targets) {
        const QJsonObject page = target.toObject();
        const QString socket = page.value(QStringLiteral("webSocketDebuggerUrl")).toString();
        if (page.value(QStringLiteral("type")).toString() == QStringLiteral("page") &&
            page.value(QStringLiteral("url")).toString().startsWith(addressPrefix) &&
            socket.startsWith(socketPrefix))
            return socket.mid(socketPrefix.size()).toStdString();
    }
    return std::nullopt;
}

QJsonValue DevToolsPage::Evaluate(const QString& expression)
{
    // returnByValue makes the browser send the value itself instead of a reference to an object in
    // the page; Click needs this for its pair of coordinates.
    const std::optional<QJsonObject> result =
        Call(QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}});
    if (!result || result->contains(QStringLiteral("exceptionDetails")))
        return QJsonValue::Null;
    return result->value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

bool DevToolsPage::WaitUntilTrue(const QString& expression, std::chrono::milliseconds timeout)
{
    // Only a JSON true ends the wait, as toBool gives false for numbers, texts and null. An
    // expression has to yield a real boolean.
    return WaitUntil([&] { return Evaluate(expression).toBool(); }, timeout);
}

bool DevToolsPage::WaitUntilFillingTheScreen(std::chrono::milliseconds timeout)
{
    return WaitUntilTrue(QStringLiteral("innerWidth === screen.width"), timeout);
}

bool DevToolsPage::Click(const QString& elementId)
{
    // The coordinates count from the viewport's corner, as mouse events do, hence the scrolling
    // first. A box at left 100 and 40 wide gives x = 120. A missing element gives null, which
    // becomes an empty object.
    const QJsonObject middle =
        Evaluate(
            QStringLiteral("(function () {"
                           "  var element = document.getElementById('%1');"
                           "  if (!element) return null;"
                           "  element.scrollIntoView({block: 'center'});"
                           "  var box = element.getBoundingClientRect();"
                           "  return {x: box.left + box.width / 2, y: box.top + box.height / 2};"
                           "})()")
                .arg(elementId))
            .toObject();
    if (middle.isEmpty())
        return false;
    for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
        const QJsonObject event{{QStringLiteral("type"), QLatin1String(type)},
                                {QStringLiteral("x"), middle.value(QStringLiteral("x"))},
                                {QStringLiteral("y"), middle.value(QStringLiteral("y"))},
                                {QStringLiteral("button"), QStringLiteral("left")},
                                {QStringLiteral("clickCount"), 1}};
        if (!Call(QStringLiteral("Input.dispatchMouseEvent"), event))
            return false;
    }
    return true;
}

std::optional<QJsonObject> DevToolsPage::Call(const QString& method, const QJsonObject& parameters)
{
    if (!m_socket)
        return std::nullopt;
    const int id = ++m_lastId;
    const QJsonObject command{{QStringLiteral("id"), id},
                              {QStringLiteral("method"), method},
                              {QStringLiteral("params"), parameters}};
    beast::error_code error;
    m_socket->text(true);
    // The temporary string lives until the end of this statement, which is enough because the
    // write is synchronous.
    m_socket->write(
        boost::asio::buffer(QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString()),
        error);
    if (error)
        return std::nullopt;
    // Events may come ahead of the answer; the answer carries the command's id.
    while (const std::optional<std::string> message = Read()) {
        const QJsonObject answer =
            QJsonDocument::fromJson(QByteArray::fromStdString(*message)).object();
        // An event has no id, for which toInt gives 0; ids start at 1, so an event never passes
        // for an answer.
        if (answer.value(QStringLiteral("id")).toInt() != id)
            continue;
        if (answer.contains(QStringLiteral("error")))
            return std::nullopt;
        return answer.value(QStringLiteral("result")).toObject();
    }
    return std::nullopt;
}

std::optional<std::string> DevToolsPage::Read()
{
    beast::flat_buffer buffer;
    std::optional<beast::error_code> outcome;
    // The handler writes to this function's locals, so Read must not return before it has run.
    m_socket->async_read(buffer, [&](beast::error_code error, std::size_t) { outcome = error; });
    // A context that has run out of work stays stopped, and run_for would return at once without
    // this.
    m_io.restart();
    m_io.run_for(AnswerTime);
    if (!outcome) {
        // No answer in time: the connection is given up, and the read's end awaited.
        m_socket->next_layer().cancel();
        m_io.restart();
        m_io.run();
    }
    if (!outcome || *outcome) {
        m_socket.reset();
        return std::nullopt;
    }
    return beast::buffers_to_string(buffer.data());
}
