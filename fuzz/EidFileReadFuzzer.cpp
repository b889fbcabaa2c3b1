// The identity card's file read loop, against card answers from the input (StreamedPcsc);
// the input's first byte picks the file. Properties: every READ BINARY addresses an offset
// that the command can carry (P1's top bit clear), the loop ends within one length correction
// per offset, a 6C answer is followed by the same read with the length it names, and the
// stream holds exactly the data of the reads the card completed, in their order, or nothing
// when the card was lost midway (an exchange without a status word).
#include "CardFuzzSetup.h"
#include "ClassSmartCard.h"
#include "DirectCardOwner.h"
#include "FuzzInput.h"
#include "StreamedPcsc.h"

#include <QBuffer>

namespace {

// The offsets 0 to 7FFF in steps of 255, each read at most twice.
constexpr qsizetype MaxReads = 2 * (0x7FFF / 255 + 1);

bool IsReadBinary(const QByteArray& command)
{
    return command.size() == 5 && command.startsWith(QByteArray::fromHex("00B0"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KeepTheLogOff();
    if (size == 0)
        return 0;
    // One value past the kinds that the families read, for a kind that none reads.
    const auto kind = static_cast<EidFileKind>(data[0] % (CardFileCount + 1));
    StreamedPcsc pcsc(InputBytes(data + 1, size - 1));
    DirectCardOwner owner;
    TSmartCard card(owner, pcsc);
    QByteArray file;
    QBuffer stream(&file);
    stream.open(QIODevice::ReadWrite);
    const bool whole = card.ReadFile(kind, stream).Answered();

    const QList<StreamedPcsc::Exchange>& exchanges = pcsc.Exchanges();
    QByteArray expected;
    qsizetype reads = 0;
    bool lost = false;
    for (qsizetype i = 0; i < exchanges.size(); ++i) {
        const StreamedPcsc::Exchange& exchange = exchanges[i];
        lost = lost || StatusWordOf(exchange) < 0;
        if (!IsReadBinary(exchange.command))
            continue;
        ++reads;
        FUZZ_CHECK((static_cast<quint8>(exchange.command[2]) & 0x80) == 0);
        const int statusWord = StatusWordOf(exchange);
        if (statusWord >> 8 == 0x90)
            expected += exchange.answer.chopped(2);
        if (statusWord >> 8 == 0x6C && i + 1 < exchanges.size()) {
            const QByteArray& next = exchanges[i + 1].command;
            FUZZ_CHECK(next.first(4) == exchange.command.first(4));
            FUZZ_CHECK(static_cast<quint8>(next[4]) == (statusWord & 0xFF));
        }
    }
    FUZZ_CHECK(reads <= MaxReads);
    // A file is read whole or not at all.
    if (lost)
        FUZZ_CHECK(!whole && file.isEmpty());
    else
        FUZZ_CHECK(file == expected);
    return 0;
}
