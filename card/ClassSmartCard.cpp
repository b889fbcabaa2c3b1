#include "ClassSmartCard.h"

bool TSmartCard::ConnectCard(SCARDCONTEXT context, const QString& reader, SCARDHANDLE& card,
                             DWORD& protocol)
{
    return m_access.ConnectCard(context, reader, card, protocol).Done();
}

ReaderListing TSmartCard::ListReaders()
{
    return m_access.ListReaders();
}

CardValue<QString> TSmartCard::FindReader()
{
    return m_access.FindReader();
}

CardValue<QString> TSmartCard::WaitCard()
{
    return m_access.WaitCard();
}

bool TSmartCard::WaitRemoveCard()
{
    return m_access.WaitRemoveCard();
}

void TSmartCard::Trace(const QString& text)
{
    m_log.Trace(text);
}

void TSmartCard::TraceError(const QString& tag, LONG code)
{
    m_log.TraceError(tag, code);
}

CardResult TSmartCard::ReadFile(EidFileKind kind, QBuffer& stream)
{
    return m_files.ReadFile(kind, stream);
}

void TSmartCard::eIDSelectFile(EidFileKind kind, QBuffer& stream, SCARDHANDLE card)
{
    m_files.SelectFile(kind, stream, card);
}

CardResult TSmartCard::ReadPaymentCard(QBuffer& stream)
{
    return m_payment.ReadPaymentCard(stream);
}

CardResult TSmartCard::FindPaymentApplication(SCARDCONTEXT context, const QString& reader,
                                              QBuffer& stream)
{
    return m_payment.FindPaymentApplication(context, reader, stream);
}

bool TSmartCard::TryPaymentApplication(const QByteArray& select, SCARDHANDLE card, QBuffer& stream)
{
    return m_payment.TryPaymentApplication(select, card, stream);
}

CardResult TSmartCard::VerifyPin(const QString& pin)
{
    return m_authentication.VerifyPin(pin);
}

CardResult TSmartCard::SignChallenge(const QByteArray& challenge, QByteArray& salt,
                                     QBuffer& signature)
{
    return m_authentication.SignChallenge(challenge, salt, signature);
}
