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

CardResult PaymentCardReader::ReadPaymentCard(QBuffer& stream)
{
    return m_access.WithPresentCard(
        {}, CardAccess::PresenceLook::WithSecondLook, [&](const QString& reader) {
            return FindPaymentApplication(m_access.Context(), reader, stream);
        });
}

// The connection stays open: it ends with the release of the context.
CardResult PaymentCardReader::FindPaymentApplication(SCARDCONTEXT context, const QString& reader,
                                                     QBuffer& stream)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (const CardResult connected = m_access.ConnectCard(context, reader, card, protocol);
        !connected.Done())
        return connected;
    const qint64 start = stream.pos();
    for (const QByteArray& select : PaymentApplicationSelects()) {
        const bool kept = TryPaymentApplication(select, card, stream);
        if (CardLost()) {
            // The records of a card that left midway would pass for all of them.
            stream.buffer().truncate(start);
            stream.seek(start);
            return m_loss;
        }
        if (kept)
            return {};
    }
    return {CardOutcome::Refused};
}

bool PaymentCardReader::TryPaymentApplication(const QByteArray& select, SCARDHANDLE card,
                                              QBuffer& stream)
{
    m_loss = {};
    // Only an application that has its answer waiting (61 xx) is taken.
    const CardAnswer selected = Exchange(card, select);
    if (!selected.Sw1Is(StatusWord::ResponseWaiting))
        return false;
    bool kept = false;
    for (quint8 record = 0; record <= LastRecord; ++record) {
        const CardAnswer probe = Exchange(card, ReadRecordCommand(record, 0x00));
        if (CardLost())
            return false;
        if (!probe.Sw1Is(StatusWord::WrongLength))
            continue;
        const CardAnswer answer = Exchange(card, ReadRecordCommand(record, probe.Sw2()));
        if (CardLost())
            return false;
        if (KeptRecord(answer)) {
            stream.write(answer.response);
            kept = true;
        }
    }
    return kept;
}

CardAnswer PaymentCardReader::Exchange(SCARDHANDLE card, const QByteArray& command)
{
    CardAnswer answer = Transmit(m_access.Pcsc(), card, command, PaymentReceiveLength);
    if (!answer.Complete() && !CardLost()) {
        m_loss = answer.Failure();
        m_access.Log().TraceFailedExchange(QStringLiteral("TryPaymentApplication-1"), answer.result,
                                           answer.response.size());
    }
    return answer;
}
