/*
 * Speaks HTTP over a blocking socket and cuts the byte stream into answers. ReadSome is the one
 * place that reads the socket, and it appends to pending_; the other readers take from there. What
 * arrives beyond one answer stays in pending_ for the next call.
 */
#include "ServiceTestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <stdexcept>

namespace asio = boost::asio;

std::optional<std::string> RawAnswer::Header(std::string_view name) const
{
    const std::string prefix = std::string(name) + ": ";
    for (const std::string& line : lines) {
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    }
    return std::nullopt;
}

ServiceTestClient::ServiceTestClient(const std::string& address, unsigned short port,
                                     const std::filesystem::path& caFile)
    : plain_(caFile.empty())
{
    stream_.next_layer().connect({asio::ip::make_address(address), port});
    if (plain_)
        return;
    // The CA, the verify mode and the name check must be set before the handshake, which is where
    // they are applied.
    tls_.load_verify_file(caFile.string());
    stream_.set_verify_mode(asio::ssl::verify_peer);
    stream_.set_verify_callback(asio::ssl::host_name_verification(address));
    stream_.handshake(asio::ssl::stream_base::client);
}

void ServiceTestClient::Send(std::string_view bytes)
{
    if (plain_)
        asio::write(stream_.next_layer(), asio::buffer(bytes));
    else
        asio::write(stream_, asio::buffer(bytes));
}

std::size_t ServiceTestClient::ReadSome()
{
    std::array<char, 16384> chunk;
    // Blocks until at least one byte arrives and throws when the connection ends, which is what
    // stops the waiting loops.
    const std::size_t n = plain_ ? stream_.next_layer().read_some(asio::buffer(chunk))
                                 : stream_.read_some(asio::buffer(chunk));
    pending_.append(chunk.data(), n);
    return n;
}

std::string ServiceTestClient::ReadHead()
{
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
        ReadSome();
    std::string head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    return head;
}

RawAnswer ServiceTestClient::ReadAnswer()
{
    RawAnswer answer;
    do {
        answer.head = ReadHead();
        answer.bytes += answer.head;
    } while (answer.head.starts_with("HTTP/1.1 1"));

    // The blank line stops the loop, as there the line end is found right at start. For "HTTP/1.1
    // 200 OK", "A: b" and the blank line, start goes 0, 17, 23, and the find at 23 returns 23.
    for (std::size_t start = 0, end; (end = answer.head.find("\r\n", start)) != start;
         start = end + 2)
        answer.lines.push_back(answer.head.substr(start, end - start));

    // Without a Content-Length the body is taken as empty.
    const std::size_t length = std::stoul(answer.Header("Content-Length").value_or("0"));
    while (pending_.size() < length)
        ReadSome();
    answer.body = pending_.substr(0, length);
    pending_.erase(0, length);
    answer.bytes += answer.body;
    return answer;
}

RawAnswer ServiceTestClient::Exchange(std::string_view request)
{
    Send(request);
    return ReadAnswer();
}

std::string ServiceTestClient::ReadAtLeast(std::size_t count)
{
    while (pending_.size() < count)
        ReadSome();
    // Hands over the whole buffer, which may hold more than count bytes.
    return std::exchange(pending_, {});
}

std::string ServiceTestClient::ReadToEnd()
{
    try {
        for (;;)
            ReadSome();
    } catch (const boost::system::system_error&) {
        // The end of the connection.
    }
    return std::exchange(pending_, {});
}
