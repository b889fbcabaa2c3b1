#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct HeaderLine
{
    std::string name{};
    std::string value{};

    bool operator==(const HeaderLine&) const = default;
};

// Ways an answer can misbehave, so that the client's handling of a faulty service or network
// can be tried against a real connection.
struct AnswerFaults
{
    // Wait this long after the request before answering.
    std::chrono::milliseconds delay{0};
    // Read the request and never answer; the connection stays open until the client gives up
    // or the server stops.
    bool noAnswer = false;
    // An interim "HTTP/1.1 100 Continue" answer ahead of the final one.
    bool interimContinue = false;
    // A zero byte inserted into the body at this offset (at the end when the body is shorter).
    std::optional<std::size_t> zeroByteAt{};
    // Pads the header block (status line to the closing blank line) to exactly this many bytes
    // with a filler header after all others; 0, or a size below the natural block plus the
    // smallest filler line, leaves the block as it is.
    std::size_t headerBlockSize = 0;
    // Bytes that are no header block in place of the status line and the header lines.
    bool garbageHead = false;
    // The status line, then header lines without end for as long as the client reads them.
    bool endlessHead = false;
    // The body padded with filler to this many bytes; 0, or a size below the body's, leaves
    // it as it is.
    std::size_t bodySize = 0;
    // The connection closed after this many bytes of the body, though the Content-Length
    // line announces the whole of it.
    std::optional<std::size_t> cutBodyAt{};
    // Read the request, then close the connection without a word.
    bool closeUnanswered = false;

    // Whether the connection cannot carry another request after such an answer.
    bool EndConnection() const;

    bool operator==(const AnswerFaults&) const = default;
};

struct HttpAnswer
{
    unsigned status = 200;
    std::vector<HeaderLine> headers{};
    std::string body{};
    AnswerFaults faults{};
};

// The bytes written for an answer: its headers in the given order, then Content-Length and
// Connection, with the faults applied (the delay, the missing answer and the endless header
// block are the connection's business, not the serializer's).
std::string SerializeAnswer(const HttpAnswer& answer, bool keepAlive);
// The status line of an answer, with its line end.
std::string StatusLine(unsigned status);
