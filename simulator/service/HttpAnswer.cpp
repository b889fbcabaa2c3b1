#include "HttpAnswer.h"

#include <algorithm>

#include <boost/beast/http/status.hpp>

namespace {

constexpr std::string_view kFillerName = "X-Padding: ";
constexpr std::string_view kLineEnd = "\r\n";

// Control bytes, bytes above ASCII and a line without a colon: nothing a parser can take for
// a status line or a header.
constexpr std::string_view kGarbageHead =
    "\x7f\x01\xfe\xff garbage \x02\x03\r\n\x80no colon\r\n\r\n";

// Adds a filler line so that head plus the closing blank line is exactly blockSize bytes.
void PadHeaderBlock(std::string& head, std::size_t blockSize)
{
    const std::size_t fixed = head.size() + kFillerName.size() + 2 * kLineEnd.size();
    if (blockSize < fixed)
        return;
    head += kFillerName;
    head.append(blockSize - fixed, 'x');
    head += kLineEnd;
}

} // namespace

std::string StatusLine(unsigned status)
{
    const auto reason =
        boost::beast::http::obsolete_reason(boost::beast::http::int_to_status(status));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + std::string(kLineEnd);
}

bool AnswerFaults::EndConnection() const
{
    return noAnswer || garbageHead || endlessHead || cutBodyAt || closeUnanswered;
}

std::string SerializeAnswer(const HttpAnswer& answer, bool keepAlive)
{
    std::string body = answer.body;
    if (body.size() < answer.faults.bodySize)
        body.resize(answer.faults.bodySize, 'b');
    if (answer.faults.zeroByteAt)
        body.insert(std::min(*answer.faults.zeroByteAt, body.size()), 1, '\0');

    std::string head = StatusLine(answer.status);
    for (const HeaderLine& header : answer.headers)
        head += header.name + ": " + header.value + std::string(kLineEnd);
    head += "Content-Length: " + std::to_string(body.size()) + std::string(kLineEnd);
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    PadHeaderBlock(head, answer.faults.headerBlockSize);
    head += kLineEnd;

    if (answer.faults.garbageHead)
        head = kGarbageHead;
    if (answer.faults.cutBodyAt)
        body.resize(std::min(*answer.faults.cutBodyAt, body.size()));

    const std::string interim =
        answer.faults.interimContinue ? "HTTP/1.1 100 Continue\r\n\r\n" : "";
    return interim + head + body;
}
