// The fallback client's split of what libcurl received into the final answer's header lines
// and its body. The input is header blocks and a body, cut apart at bytes FF: every part but
// the last is one block's lines (its empty lines left out, as a block has none inside), the
// last part the body. Property: the header lines are those of the last block, and the body is
// the one sent, trimmed, line ends aside. With a count of blocks that the received text does
// not bear out, the split must still hold together.
#include "FuzzInput.h"
#include "HeaderLines.h"
#include "ReceivedAnswer.h"
#include "TrimControls.h"

namespace {

constexpr int MaxParts = 6;

// libcurl hands the header lines to the same write callback as the body, which keeps nothing
// from a zero byte on: a block that gets through holds none.
QByteArrayList BlockLines(QByteArray part)
{
    part.removeIf([](char c) { return c == '\0'; });
    QByteArrayList lines = SplitLines(part);
    lines.removeIf([](const QByteArray& line) { return line.isEmpty(); });
    if (lines.isEmpty())
        lines.append("HTTP/1.1 100 Continue");
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte: how many blocks the input holds, and whether libcurl's count is true.
    const int blocks = 1 + data[0] % (MaxParts - 1);
    const bool trueCount = (data[0] & 0x80) == 0;
    const int reported = trueCount ? blocks : data[0] % 16 - 2;
    const QByteArrayList parts = InputParts(data + 1, size - 1, blocks + 1);

    QByteArray received;
    QByteArrayList lastBlock;
    for (int i = 0; i < blocks; ++i) {
        lastBlock = BlockLines(parts.at(i));
        received += lastBlock.join("\r\n") + "\r\n\r\n";
    }
    QByteArray body = parts.at(blocks);
    body.truncate(body.indexOf('\0') < 0 ? body.size() : body.indexOf('\0'));
    received += body;

    QByteArrayList headers;
    const QByteArray answerBody = SplitReceived(received, reported, headers);
    for (const QByteArray& line : headers)
        FUZZ_CHECK(!line.isEmpty());
    if (!trueCount)
        return 0;
    QByteArrayList expected;
    for (const QByteArray& line : lastBlock)
        expected.append(NameValueLine(line));
    FUZZ_CHECK(headers == expected);
    FUZZ_CHECK(WithoutLineBreaks(answerBody) == WithoutLineBreaks(TrimControls(body)));
    return 0;
}
