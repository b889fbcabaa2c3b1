// The payment card's application probe and record reads, against card answers from the input
// (StreamedPcsc). Properties: only READ RECORDs of records 0 to 5 follow an application's
// SELECT, a record is read again only with the length its probe's 6C names, the probe stops
// at the first application with a kept record, and the stream holds exactly the kept
// records: answers 70 7C ... completed 90 00, status word included, in their order; of a card
// lost midway (an exchange without a status word), none.
#include "CardFuzzSetup.h"
#include "ClassSmartCard.h"
#include "DirectCardOwner.h"
#include "FuzzInput.h"
#include "PaymentApplications.h"
#include "StreamedPcsc.h"

#include <QBuffer>

namespace {

bool IsReadRecord(const QByteArray& command)
{
    return command.size() == 5 && command.startsWith(QByteArray::fromHex("00B2")) &&
           static_cast<quint8>(command[2]) <= 5 && command[3] == '\x0C';
}

bool Kept(const StreamedPcsc::Exchange& exchange)
{
    return StatusWordOf(exchange) == 0x9000 && exchange.answer.size() > 2 &&
           exchange.answer.startsWith(QByteArray::fromHex("707C"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KeepTheLogOff();
    StreamedPcsc pcsc(InputBytes(data, size));
    DirectCardOwner owner;
    TSmartCard card(owner, pcsc);
    QByteArray records;
    QBuffer stream(&records);
    stream.open(QIODevice::ReadWrite);
    const bool found = card.ReadPaymentCard(stream).Done();

    const QList<StreamedPcsc::Exchange>& exchanges = pcsc.Exchanges();
    QByteArray expected;
    bool keptBefore = false;
    for (qsizetype i = 0; i < exchanges.size(); ++i) {
        const StreamedPcsc::Exchange& exchange = exchanges[i];
        // None of the records of a card lost midway count; a second look for the card may
        // probe it again from its first application.
        if (StatusWordOf(exchange) < 0) {
            expected.clear();
            keptBefore = false;
            continue;
        }
        if (PaymentApplicationSelects().contains(exchange.command)) {
            FUZZ_CHECK(!keptBefore);
            continue;
        }
        FUZZ_CHECK(IsReadRecord(exchange.command));
        // A probe asks for no length; the read that follows its 6C asks for the one named.
        FUZZ_CHECK(exchange.command[4] == '\0');
        if (StatusWordOf(exchange) >> 8 != 0x6C)
            continue;
        FUZZ_CHECK(i + 1 < exchanges.size());
        const StreamedPcsc::Exchange& read = exchanges[++i];
        if (StatusWordOf(read) < 0) {
            expected.clear();
            keptBefore = false;
            continue;
        }
        FUZZ_CHECK(read.command.first(4) == exchange.command.first(4));
        FUZZ_CHECK(static_cast<quint8>(read.command[4]) == (StatusWordOf(exchange) & 0xFF));
        if (Kept(read)) {
            expected += read.answer;
            keptBefore = true;
        }
    }
    FUZZ_CHECK(records == expected);
    FUZZ_CHECK(found == !expected.isEmpty());
    return 0;
}
