#include "VpcdConnection.h"

#include "WakeSignal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

VpcdConnection::VpcdConnection(const std::string& host, std::uint16_t port)
    : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (socket_ < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        close(socket_);
        throw std::system_error(EINVAL, std::generic_category(), "vpcd address " + host);
    }
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(socket_);
        throw std::system_error(error, std::generic_category(), "connect to vpcd");
    }
    // The driver's ports lie in the range of local ports that connections are given, so a
    // connection to a port nobody listens on can be given that very port and meet itself.
    // It would hold the port that the daemon needs to come back.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    if (local.sin_port == address.sin_port && local.sin_addr.s_addr == address.sin_addr.s_addr) {
        close(socket_);
        throw std::system_error(ECONNREFUSED, std::generic_category(), "connect to vpcd");
    }
    // Every exchange is one small message each way: without these, Nagle's algorithm meets
    // delayed acknowledgements and each exchange stalls for about 40 ms.
    const int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

VpcdConnection::~VpcdConnection()
{
    close(socket_);
}

std::optional<Bytes> VpcdConnection::Receive(const WakeSignal& wake)
{
    std::uint8_t header[2];
    if (!ReceiveExactly(header, sizeof header, wake))
        return std::nullopt;
    Bytes payload(static_cast<std::size_t>(header[0] << 8 | header[1]));
    if (!ReceiveExactly(payload.data(), payload.size(), wake))
        return std::nullopt;
    return payload;
}

bool VpcdConnection::Send(const Bytes& payload)
{
    if (payload.size() > 0xFFFF)
        return false;
    Bytes message{static_cast<std::uint8_t>(payload.size() >> 8),
                  static_cast<std::uint8_t>(payload.size() & 0xFF)};
    message.insert(message.end(), payload.begin(), payload.end());
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t result =
            send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        sent += static_cast<std::size_t>(result);
    }
    return true;
}

bool VpcdConnection::ReceiveExactly(std::uint8_t* buffer, std::size_t length,
                                    const WakeSignal& wake)
{
    std::size_t received = 0;
    while (received < length) {
        pollfd watched[2] = {{socket_, POLLIN, 0}, {wake.Descriptor(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (watched[1].revents)
            return false;
        // Quick acknowledgement falls back to delayed mode by itself, so it is armed again
        // before every read.
        const int on = 1;
        setsockopt(socket_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        const ssize_t result = recv(socket_, buffer + received, length - received, 0);
        if (result < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (result <= 0)
            return false;
        received += static_cast<std::size_t>(result);
    }
    return true;
}
