#pragma once

#include "CardAccess.h"
#include "CardAuthentication.h"
#include "CardLog.h"
#include "CardProfiles.h"
#include "ClassSmartCardOwner.h"
#include "EidFileReader.h"
#include "PaymentCardReader.h"
#include "PcscApi.h"

#include <QString>
#include <QStringList>

class QBuffer;

// The card in the chosen reader, for one cycle of a card worker, on the worker's thread.
// Every operation establishes its own PC/SC context and releases it before it returns.
// Failures reach the debug log, through the owner's UI thread; the operations whose callers
// tell failures apart say why in a CardResult, the others give an empty or false result. Byte
// streams are QBuffers opened read-write; the operations append to them at the current position.
// Each operation is done by the unit of its job: the access to the card, the file reader, the
// payment reader and the authentication.
class TSmartCard
{
public:
    explicit TSmartCard(TSmartCardOwner& owner, PcscApi& pcsc = SystemPcsc())
        : m_log(owner)
        , m_access(owner, m_log, pcsc)
        , m_files(m_access)
        , m_payment(m_access)
        , m_authentication(m_access)
    {}
    TSmartCard(const TSmartCard&) = delete;
    TSmartCard& operator=(const TSmartCard&) = delete;

    // Connects with the strongest access to be had: exclusive, then direct, then shared.
    bool ConnectCard(SCARDCONTEXT context, const QString& reader, SCARDHANDLE& card,
                     DWORD& protocol);
    // The readers, with the reason of an empty list.
    ReaderListing ListReaders();
    // The reader to use, or why there is none.
    CardValue<QString> FindReader();
    // The ATR text of the card in the reader, waiting up to about a second for one; CardGone
    // when none came. A card seen brings the window to the front.
    CardValue<QString> WaitCard();
    // True while a card is in the reader.
    bool WaitRemoveCard();

    // Writes the text to the debug log through the owner.
    void Trace(const QString& text);
    // Traces "TAG => 0xCODE: system text".
    void TraceError(const QString& tag, LONG code);

    // Reads the whole file into the stream. Done when a card was present, connected and gave
    // the file to its end; Refused when it refused the file's selection, and the stream then
    // holds nothing for it. Otherwise no card could be reached, or it was lost before the
    // file's end: the stream then holds nothing of the file either.
    CardResult ReadFile(EidFileKind kind, QBuffer& stream);
    // Selects the file on the connection and appends its content to the stream.
    void eIDSelectFile(EidFileKind kind, QBuffer& stream, SCARDHANDLE card);

    // Done when the card carries a payment application with records of the kept form; the
    // records, status words included, are then in the stream. Refused when it answered with
    // none.
    CardResult ReadPaymentCard(QBuffer& stream);
    CardResult FindPaymentApplication(SCARDCONTEXT context, const QString& reader, QBuffer& stream);
    // One application: its SELECT command, then records 0 to 5 of its first short file.
    bool TryPaymentApplication(const QByteArray& select, SCARDHANDLE card, QBuffer& stream);

    // Done when the card accepted the PIN, Refused when it did not. Only 4 to 12 digits are
    // put to the card; any other entry is refused before a command is sent.
    CardResult VerifyPin(const QString& pin);
    // Has the card sign, with its authentication key, the SHA-1 digest of a fresh salt, the
    // declaration text and the challenge. The salt is replaced once the card is connected;
    // the signature is appended to the stream. Done when the stream received a signature;
    // Refused for an empty challenge and for a command the card did not take.
    CardResult SignChallenge(const QByteArray& challenge, QByteArray& salt, QBuffer& signature);

private:
    CardLog m_log;
    CardAccess m_access;
    EidFileReader m_files;
    PaymentCardReader m_payment;
    CardAuthentication m_authentication;
};
