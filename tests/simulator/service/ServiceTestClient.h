#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An answer as it came over the wire.
struct RawAnswer
{
    std::string bytes;              // everything read for it, interim answers included
    std::string head;               // the final answer's head, its closing blank line included
    std::vector<std::string> lines; // the final head's lines without line ends, status line first
    std::string body;

    // The value of the first "Name: value" line whose name matches exactly.
    std::optional<std::string> Header(std::string_view name) const;
};

// A blocking HTTP client on one connection, TLS verified against the given CA and the
// address, or plain when no CA is given. Requests are written byte for byte as given.
class ServiceTestClient
{
public:
    ServiceTestClient(const std::string& address, unsigned short port,
                      const std::filesystem::path& caFile);

    void Send(std::string_view bytes);
    // One head, up to and with its closing blank line.
    std::string ReadHead();
    // The next final answer, reading past interim (1xx) answers; its body by Content-Length.
    RawAnswer ReadAnswer();
    RawAnswer Exchange(std::string_view request);
    // At least this many bytes more, whatever they are.
    std::string ReadAtLeast(std::size_t count);
    // Everything not yet read, up to the end of the connection, orderly or not.
    std::string ReadToEnd();

private:
    std::size_t ReadSome();

    boost::asio::io_context io_;
    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_client};
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_{io_, tls_};
    bool plain_ = false;
    std::string pending_;
};
