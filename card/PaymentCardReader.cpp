#include "PaymentCardReader.h"

#include "CardAnswer.h"
#include "PaymentApplications.h"

#include <QBuffer>

namespace {

// The receive length of the payment card's SELECT and READ RECORD.
constexpr DWORD PaymentReceiveLength = 256;

constexpr quint8 LastRecord = 5;

// The one record form the payment flow takes: a record template (tag 70) with the length
// byte 7C.
constexpr quint8 RecordTemplateTag = 0x70;
constexpr quint8 KeptRecordLength = 0x7C;

bool KeptRecord(const CardAnswer& answer)
{
    return answer.Succeeded() && answer.response.size() > 2 &&
           static_cast<quint8>(answer.response[0]) == RecordTemplateTag &&
           static_cast<quint8>(answer.response[1]) == KeptRecordLength;
}

} // namespace

bool PaymentCardReader::ReadPaymentCard(QBuffer& stream)
{
    return m_access.WithPresentCard(
        {}, CardAccess::PresenceLook::WithSecondLook, [&](const QString& reader) {
            return FindPaymentApplication(m_access.Context(), reader, stream);
        });
}

// The connection stays open: it ends with the release of the context.
bool PaymentCardReader::FindPaymentApplication(SCARDCONTEXT context, const QString& reader,
                                               QBuffer& stream)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (!m_access.ConnectCard(context, reader, card, protocol))
        return false;
    for (const QByteArray& select : PaymentApplicationSelects()) {
        if (TryPaymentApplication(select, card, stream))
            return true;
    }
    return false;
}

bool PaymentCardReader::TryPaymentApplication(const QByteArray& select, SCARDHANDLE card,
                                              QBuffer& stream)
{
    PcscApi& pcsc = m_access.Pcsc();
    // Only an application that has its answer waiting (61 xx) is taken.
    const CardAnswer selected = Transmit(pcsc, card, select, PaymentReceiveLength);
    if (!selected.Sw1Is(StatusWord::ResponseWaiting))
        return false;
    bool kept = false;
    for (quint8 record = 0; record <= LastRecord; ++record) {
        const CardAnswer probe =
            Transmit(pcsc, card, ReadRecordCommand(record, 0x00), PaymentReceiveLength);
        if (!probe.Sw1Is(StatusWord::WrongLength))
            continue;
        const CardAnswer answer =
            Transmit(pcsc, card, ReadRecordCommand(record, probe.Sw2()), PaymentReceiveLength);
        if (KeptRecord(answer)) {
            stream.write(answer.response);
            kept = true;
        }
    }
    return kept;
}
