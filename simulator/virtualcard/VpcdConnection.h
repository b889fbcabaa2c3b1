#pragma once

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <string>

class WakeSignal;

// The card's side of one connection to the vpcd reader driver. Every message, both ways,
// is a 2-byte big-endian length and the payload. Connecting inserts the card into the
// driver's slot; closing the connection removes it.
class VpcdConnection
{
public:
    // Throws std::system_error when the driver does not accept the connection.
    VpcdConnection(const std::string& host, std::uint16_t port);
    ~VpcdConnection();
    VpcdConnection(const VpcdConnection&) = delete;
    VpcdConnection& operator=(const VpcdConnection&) = delete;

    // The next message from the driver; nothing when the driver closed the connection, the
    // connection failed, or the wake signal was raised.
    std::optional<Bytes> Receive(const WakeSignal& wake);

    // False when the connection failed.
    bool Send(const Bytes& payload);

private:
    bool ReceiveExactly(std::uint8_t* buffer, std::size_t length, const WakeSignal& wake);

    int socket_;
};
