#include "HttpServer.h"

// Boost 1.74's Asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <exception>
#include <thread>

#include <fcntl.h>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

// Caps both the raw read of the head and the parser. If no blank line turns up within 64 KiB, the
// raw read throws and the connection ends there.
constexpr std::size_t kHeadLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

using TlsStream = asio::ssl::stream<tcp::socket>;

asio::awaitable<void> Handshake(tcp::socket&)
{
    co_return;
}

asio::awaitable<void> Handshake(TlsStream& stream)
{
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
}

bool ResumedSession(tcp::socket&)
{
    return false;
}

bool ResumedSession(TlsStream& stream)
{
    return SSL_session_reused(stream.native_handle()) == 1;
}

// Where a connection's ClientHello that offered a pre-shared key is marked. The mark is kept
// apart from whether the session was resumed: a session that another server issued is offered
// here, and refused, as this server's tickets are its own.
int OfferMarkIndex()
{
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int MarkOfferedKey(SSL* ssl, int*, void*)
{
    static char mark;
    const unsigned char* extension = nullptr;
    std::size_t size = 0;
    if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_psk, &extension, &size) == 1)
        SSL_set_ex_data(ssl, OfferMarkIndex(), &mark);
    return SSL_CLIENT_HELLO_SUCCESS;
}

bool OfferedPreSharedKey(tcp::socket&)
{
    return false;
}

bool OfferedPreSharedKey(TlsStream& stream)
{
    return SSL_get_ex_data(stream.native_handle(), OfferMarkIndex()) != nullptr;
}

// A request without an Expect header yields an empty string here, which compares unequal.
bool WantsContinue(const http::request_parser<http::string_body>& parser)
{
    return boost::beast::iequals(parser.get()[http::field::expect], "100-continue");
}

// Holds a connection whose request stays unanswered until the client closes it; the server's
// stop ends the wait too, by destroying this coroutine with the connection.
template <typename Stream>
asio::awaitable<void> WaitUntilClosed(Stream& stream)
{
    // Whatever the client still sends is read and dropped; reading is what makes its close show
    // up, as an error that ends the loop.
    std::array<char, 4096> scratch;
    boost::system::error_code error;
    while (!error)
        co_await stream.async_read_some(asio::buffer(scratch),
                                        asio::redirect_error(asio::use_awaitable, error));
}

// Header lines without end, until the client stops reading and closes the connection or
// the server stops.
template <typename Stream>
asio::awaitable<void> WriteEndlessHead(Stream& stream, unsigned status)
{
    const std::string start = StatusLine(status);
    // Each line is 11 + 50 + 2 = 63 bytes, so one write sends 64 of them, 4032 bytes, in place of
    // a write per line.
    const std::string lines = [] {
        std::string text;
        for (int line = 0; line < 64; ++line)
            text += "X-Endless: " + std::string(50, 'e') + "\r\n";
        return text;
    }();
    boost::system::error_code error;
    co_await asio::async_write(stream, asio::buffer(start),
                               asio::redirect_error(asio::use_awaitable, error));
    while (!error)
        co_await asio::async_write(stream, asio::buffer(lines),
                                   asio::redirect_error(asio::use_awaitable, error));
}

template <typename Stream>
asio::awaitable<void> Answer(Stream& stream, const HttpAnswer& answer, bool keepAlive)
{
    // The order decides how faults combine: the delay comes before whatever follows, then noAnswer
    // wins over closeUnanswered, which wins over endlessHead. The other faults take effect in
    // SerializeAnswer, so they show only when none of these three is set.
    if (answer.faults.delay.count() > 0) {
        asio::steady_timer timer(stream.get_executor(), answer.faults.delay);
        co_await timer.async_wait(asio::use_awaitable);
    }
    if (answer.faults.noAnswer) {
        co_await WaitUntilClosed(stream);
        co_return;
    }
    if (answer.faults.closeUnanswered)
        co_return;
    if (answer.faults.endlessHead) {
        co_await WriteEndlessHead(stream, answer.status);
        co_return;
    }
    // Kept in a named local because asio::buffer only points at the bytes, which must live until
    // the write completes.
    const std::string bytes = SerializeAnswer(answer, keepAlive);
    co_await asio::async_write(stream, asio::buffer(bytes), asio::use_awaitable);
}

class Connection
{
public:
    Connection(RequestLog& log, const HttpServer::Handler& handler, std::size_t number)
        : log_(log)
        , handler_(handler)
        , number_(number)
    {}

    template <typename Stream>
    asio::awaitable<void> Serve(Stream stream)
    {
        co_await Handshake(stream);
        // Kept across requests: bytes of a following request that were read along with this one
        // stay here for the next ServeOne.
        std::string received;
        bool open = true;
        while (open)
            open = co_await ServeOne(stream, received);
    }

private:
    // Serves one request of the connection; false when the connection is to end.
    template <typename Stream>
    asio::awaitable<bool> ServeOne(Stream& stream, std::string& received)
    {
        // The head is taken from the buffer before the parser consumes it: the parser trims
        // values, and the record must keep every line byte for byte. Asio copies the buffer
        // object it is given, so each operation gets a fresh view of the same string.
        const std::size_t headSize = co_await asio::async_read_until(
            stream, asio::dynamic_buffer(received, kHeadLimit), "\r\n\r\n", asio::use_awaitable);
        RecordedRequest request = ParseRequestHead(std::string_view(received).substr(0, headSize));
        request.resumedSession = ResumedSession(stream);
        request.offeredPreSharedKey = OfferedPreSharedKey(stream);
        request.connection = number_;
        auto buffer = asio::dynamic_buffer(received);

        http::request_parser<http::string_body> parser;
        parser.header_limit(kHeadLimit);
        parser.body_limit(kBodyLimit);
        boost::system::error_code error;
        co_await http::async_read_header(stream, buffer, parser,
                                         asio::redirect_error(asio::use_awaitable, error));
        if (!error && WantsContinue(parser))
            co_await asio::async_write(stream, asio::buffer(kContinue), asio::use_awaitable);
        if (!error)
            co_await http::async_read(stream, buffer, parser,
                                      asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            log_.Add(std::move(request));
            co_await Answer(stream, HttpAnswer{.status = 400}, false);
            co_return false;
        }

        request.body = std::move(parser.get().body());
        log_.Add(request);
        const HttpAnswer answer = handler_(request);
        const bool keepAlive = parser.get().keep_alive() && !answer.faults.EndConnection();
        co_await Answer(stream, answer, keepAlive);
        co_return keepAlive;
    }

    RequestLog& log_;
    const HttpServer::Handler& handler_;
    const std::size_t number_;
};

// The stream is taken by value so that the coroutine's frame owns it, along with the Connection
// that Serve works on across its suspensions.
template <typename Stream>
asio::awaitable<void> ServeConnection(Stream stream, RequestLog& log,
                                      const HttpServer::Handler& handler, std::size_t number)
{
    Connection connection(log, handler, number);
    co_await connection.Serve(std::move(stream));
}

asio::awaitable<void> AcceptLoop(tcp::acceptor& acceptor, asio::ssl::context& tls, bool plain,
                                 RequestLog& log, const HttpServer::Handler& handler,
                                 std::atomic<std::size_t>& accepted)
{
    // A failed handshake or a client that goes away surfaces as an exception in the connection's
    // coroutine; swallowing it here ends that connection alone.
    const auto ignoreEnd = [](std::exception_ptr) {};
    for (;;) {
        // A connection that fails while it is accepted takes nothing else down with it.
        boost::system::error_code error;
        tcp::socket socket =
            co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        if (error)
            continue;
        socket.set_option(tcp::no_delay(true), error);
        // Incremented before use, so the first connection gets number 1.
        const std::size_t number = ++accepted;
        const auto executor = socket.get_executor();
        if (plain)
            asio::co_spawn(executor, ServeConnection(std::move(socket), log, handler, number),
                           ignoreEnd);
        else
            asio::co_spawn(executor,
                           ServeConnection(TlsStream(std::move(socket), tls), log, handler, number),
                           ignoreEnd);
    }
}

} // namespace

// What one run of the server needs, created by Start and destroyed as a whole by Stop. Members go
// in reverse order: the thread, which must be joined by then, and the acceptor before the context
// it is registered with.
struct HttpServer::Running
{
    // Declared before the context, so the connections, destroyed with the context, never
    // outlive it.
    asio::ssl::context tls{asio::ssl::context::tls_server};
    asio::io_context io;
    tcp::acceptor acceptor{io};
    unsigned short port = 0;
    std::thread thread;
};

HttpServer::HttpServer(HttpServerSettings settings, RequestLog& log, Handler handler)
    : settings_(std::move(settings))
    , log_(log)
    , handler_(std::move(handler))
{}

HttpServer::~HttpServer()
{
    Stop();
}

void HttpServer::Start()
{
    if (running_)
        return;
    auto running = std::make_unique<Running>();
    if (!settings_.plain) {
        // The counterpart serves whatever chain a test gives it, those below the clients'
        // security level too: judging it is the client's part.
        SSL_CTX_set_security_level(running->tls.native_handle(), 0);
        running->tls.use_certificate_chain_file(settings_.certificateFile.string());
        running->tls.use_private_key_file(settings_.keyFile.string(), asio::ssl::context::pem);
        SSL_CTX_set_client_hello_cb(running->tls.native_handle(), &MarkOfferedKey, nullptr);
    }
    const tcp::endpoint endpoint(asio::ip::make_address(settings_.address), settings_.port);
    running->acceptor.open(endpoint.protocol());
    // A program started while the server runs, as the client under test is, would inherit the
    // listening socket and keep the address after Stop: connections would wait there unanswered,
    // and the server could not listen on it again.
    ::fcntl(running->acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    running->acceptor.set_option(tcp::acceptor::reuse_address(true));
    running->acceptor.bind(endpoint);
    running->acceptor.listen();
    running->port = running->acceptor.local_endpoint().port();

    asio::co_spawn(
        running->io,
        AcceptLoop(running->acceptor, running->tls, settings_.plain, log_, handler_, accepted_),
        [](std::exception_ptr) {});
    running->thread = std::thread([&io = running->io] { io.run(); });
    running_ = std::move(running);
}

std::size_t HttpServer::ConnectionsAccepted() const
{
    // Stop does not reset the count, so numbering goes on after a restart.
    return accepted_;
}

void HttpServer::Stop()
{
    if (!running_)
        return;
    // The thread must have left run() before the context is destroyed. Do not call Stop from a
    // handler: it would join its own thread.
    running_->io.stop();
    running_->thread.join();
    // Destroying the context destroys the suspended connections with their sockets.
    running_.reset();
}

unsigned short HttpServer::Port() const
{
    // Before Start this is the configured port, which may be 0; while running it is the port
    // actually bound.
    return running_ ? running_->port : settings_.port;
}
