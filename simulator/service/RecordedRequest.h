#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One header line of a request, as it came over the wire.
struct RecordedHeader
{
    std::string name{};  // the text before the first colon, letter case kept
    std::string value{}; // the text after that colon without surrounding blanks and tabs
    std::string line{};  // the whole line, byte for byte, without its line end

    bool operator==(const RecordedHeader&) const = default;
};

// A request as the server received it: the head exactly as sent, the body after any transfer
// coding was removed.
struct RecordedRequest
{
    std::string requestLine{};
    std::vector<RecordedHeader> headers{};
    std::string body{};
    // Whether the request came over a TLS session resumed from an earlier connection.
    bool resumedSession = false;
    // Whether the ClientHello of its connection offered a pre-shared key (a TLS 1.3 session to
    // resume), whoever had issued it.
    bool offeredPreSharedKey = false;
    // The connection it came over: the server numbers them from 1 as it accepts them.
    std::size_t connection = 0;

    std::string Method() const;
    std::string Target() const;
    // The value of the first header of that name, compared without regard to letter case.
    std::optional<std::string> Header(std::string_view name) const;
    // Request line and header lines, each ended by CR LF, then the closing blank line.
    std::string Head() const;
};

// Reads the request line and the header lines of a head ended by an empty line. Lines may end
// in CR LF or a lone LF.
RecordedRequest ParseRequestHead(std::string_view head);
