#include "ClassSmartCard.h"

#include "CardAnswer.h"
#include "ClassCheckService.h"
#include "PaymentApplications.h"
#include "ReaderNoticeTime.h"
#include "ReaderStatus.h"
#include "SystemMessage.h"
#include "TrimControls.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

// Receive lengths: a READ BINARY of up to 255 bytes with room to spare, and the payment
// card's SELECT and READ RECORD.
constexpr DWORD FileReceiveLength = 301;
constexpr DWORD PaymentReceiveLength = 256;

// The offset advances by 255 whatever came back: only a file's last read is shorter.
constexpr int ReadStep = 255;
// READ BINARY carries the offset in P1-P2 with the top bit clear; a set bit would name a
// short file instead.
constexpr int LastOffset = 0x7FFF;

constexpr DWORD PresenceWaitMs = 1000;
constexpr DWORD SharingWaitMs = 2000;

// The Windows errors of a PC/SC service that has gone away (ERROR_FILE_NOT_FOUND,
// ERROR_BROKEN_PIPE), and pcsc-lite's own for a daemon that does not answer.
bool DaemonUnreachable(LONG code)
{
    return code == 2 || code == 109 || code == SCARD_E_NO_SERVICE ||
           code == SCARD_E_SERVICE_STOPPED;
}

constexpr LONG WindowsOutOfMemory = 14;

QString Hex(LONG code)
{
    return HexCode(static_cast<quint32>(code));
}

class ContextRelease
{
public:
    explicit ContextRelease(SCARDCONTEXT context)
        : m_context(context)
    {}
    ~ContextRelease() { SCardReleaseContext(m_context); }
    ContextRelease(const ContextRelease&) = delete;
    ContextRelease& operator=(const ContextRelease&) = delete;

private:
    SCARDCONTEXT m_context;
};

// The reader names of a PC/SC multi-string: its NUL-separated pieces, without empty ones;
// a last piece that lacks its NUL is trimmed of blanks.
QStringList SplitReaderNames(const QByteArray& names)
{
    QStringList readers;
    const QList<QByteArray> pieces = names.split('\0');
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const bool last = index == pieces.size() - 1;
        const QByteArray piece = last ? pieces[index].trimmed() : pieces[index];
        if (!piece.isEmpty())
            readers.append(QString::fromUtf8(piece));
    }
    return readers;
}

LONG ListReaderNames(SCARDCONTEXT context, QByteArray& names)
{
    DWORD length = 0;
    LONG result = SCardListReaders(context, nullptr, nullptr, &length);
    if (result != SCARD_S_SUCCESS)
        return result;
    names.resize(static_cast<qsizetype>(length));
    result = SCardListReaders(context, nullptr, names.data(), &length);
    if (result != SCARD_S_SUCCESS)
        names.clear();
    else
        names.truncate(static_cast<qsizetype>(length));
    return result;
}

QByteArray ReadBinaryCommand(int offset, quint8 le)
{
    QByteArray command = QByteArray::fromHex("00B0000000");
    command[2] = static_cast<char>(offset >> 8);
    command[3] = static_cast<char>(offset & 0xFF);
    command[4] = static_cast<char>(le);
    return command;
}

// A record template of the one form the payment flow takes: 70 7C, status 90 00.
bool KeptRecord(const CardAnswer& answer)
{
    return answer.Succeeded() && answer.response.size() > 2 &&
           static_cast<quint8>(answer.response[0]) == 0x70 &&
           static_cast<quint8>(answer.response[1]) == 0x7C;
}

// The PIN digits that a VERIFY command is given. The block has room for 14; a PIN of more
// than 12 digits is not one the cards in use know.
constexpr int ShortestPin = 4;
constexpr int LongestPin = 12;

bool AcceptablePin(const QString& pin)
{
    if (pin.size() < ShortestPin || pin.size() > LongestPin)
        return false;
    return std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

constexpr DWORD VerifyReceiveLength = 256;

// VERIFY of PIN 01, then its 8-byte block: 0x20 plus the digit count, the digits packed two
// a byte, high nibble first, and every nibble after the last digit F. The PIN must be
// acceptable, which keeps the digits inside the 13 bytes.
void FillVerifyCommand(QByteArray& command, const QString& pin)
{
    constexpr qsizetype CommandLength = 13;
    constexpr qsizetype FirstDigits = 6;
    command.fill(char(0xFF), CommandLength);
    const char header[] = {0x00, 0x20, 0x00, 0x01, 0x08};
    std::copy(std::begin(header), std::end(header), command.begin());
    command[FirstDigits - 1] = static_cast<char>(0x20 + pin.size());
    for (qsizetype index = 0; index < pin.size(); ++index) {
        const int digit = pin[index].unicode() - u'0';
        char& pair = command[FirstDigits + index / 2];
        pair = static_cast<char>(index % 2 == 0 ? (digit << 4) | 0x0F
                                                : (static_cast<quint8>(pair) & 0xF0) | digit);
    }
}

// Zeros over the bytes on the way out, whatever happened on the way.
class WipeOnExit
{
public:
    explicit WipeOnExit(QByteArray& bytes)
        : m_bytes(bytes)
    {}
    ~WipeOnExit() { std::fill(m_bytes.begin(), m_bytes.end(), '\0'); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    QByteArray& m_bytes;
};

class CardDisconnect
{
public:
    explicit CardDisconnect(SCARDHANDLE card)
        : m_card(card)
    {}
    ~CardDisconnect() { SCardDisconnect(m_card, SCARD_LEAVE_CARD); }
    CardDisconnect(const CardDisconnect&) = delete;
    CardDisconnect& operator=(const CardDisconnect&) = delete;

private:
    SCARDHANDLE m_card;
};

constexpr qsizetype SaltLength = 20;

QByteArray NewSalt()
{
    QByteArray salt(SaltLength, Qt::Uninitialized);
    for (char& letter : salt)
        letter = static_cast<char>('a' + QRandomGenerator::system()->bounded(26));
    return salt;
}

const QByteArray Declaration =
    QByteArrayLiteral("Declaration of authentication intension.\n"
                      "The following data should be interpreted as an authentication challenge.\n");

// The DigestInfo of a SHA-1 digest, with the algorithm identifier written without
// parameters, as the card's signature command takes it.
const QByteArray Sha1DigestInfoPrefix = QByteArray::fromHex("301F300706052B0E03021A0414");

// Algorithm 01 with private key 82, the authentication key.
const QByteArray SecurityEnvironmentCommand = QByteArray::fromHex("002241B6050480018482");
const QByteArray ComputeSignatureHeader = QByteArray::fromHex("002A9E9A21");
const QByteArray GetResponseCommand = QByteArray::fromHex("00C0000080");
constexpr DWORD SignatureReceiveLength = 130;

QByteArray ComputeSignatureCommand(const QByteArray& salt, const QByteArray& challenge)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(salt);
    hash.addData(Declaration);
    hash.addData(challenge);
    return ComputeSignatureHeader + Sha1DigestInfoPrefix + hash.result();
}

} // namespace

QString PreferredReader(const QStringList& readers)
{
    for (const QString& reader : readers) {
        if (reader.toUpper().contains(QLatin1String("ACS")))
            return reader;
    }
    return readers.value(0);
}

bool TSmartCard::ConnectCard(SCARDCONTEXT context, const QString& reader, SCARDHANDLE& card,
                             DWORD& protocol)
{
    const QByteArray name = reader.toUtf8();
    const auto connect = [&](DWORD shareMode) {
        return SCardConnect(context, name.constData(), shareMode, SCARD_PROTOCOL_T0, &card,
                            &protocol);
    };
    LONG result = connect(SCARD_SHARE_EXCLUSIVE);
    if (result == SCARD_S_SUCCESS)
        return true;
    TraceError(QStringLiteral("ConnectCard-1"), result);
    Trace(QStringLiteral("Warning: Exclusive Access returned ") + Hex(result));
    if (result == SCARD_E_SHARING_VIOLATION) {
        WaitWhileInUse(context, reader);
        if (connect(SCARD_SHARE_EXCLUSIVE) == SCARD_S_SUCCESS)
            return true;
    }

    Trace(QStringLiteral("Warning: Unable to get exclusive access to Card, some other program "
                         "might be using it. Trying direct access"));
    result = connect(SCARD_SHARE_DIRECT);
    if (result == SCARD_S_SUCCESS)
        return true;
    TraceError(QStringLiteral("ConnectCard-2"), result);
    Trace(QStringLiteral("Warning: Exclusive Access returned ") + Hex(result));

    Trace(QStringLiteral("Warning: Unable to get direct access to Card, some other program "
                         "might be using it. Trying shared access"));
    result = connect(SCARD_SHARE_SHARED);
    if (result == SCARD_S_SUCCESS)
        return true;
    TraceError(QStringLiteral("ConnectCard-3"), result);
    Trace(QStringLiteral("Fatal: ConnectCard failed: ") + Hex(result));
    return false;
}

// Gives a holder of the card up to two seconds to let it go.
void TSmartCard::WaitWhileInUse(SCARDCONTEXT context, const QString& reader)
{
    const std::optional<ReaderStatus> status =
        QueryReader(context, reader, SCARD_STATE_UNAWARE, SharingWaitMs);
    if (status && (status->eventState & (SCARD_STATE_INUSE | SCARD_STATE_EXCLUSIVE)) != 0)
        QueryReader(context, reader, status->eventState, SharingWaitMs);
}

QStringList TSmartCard::GetReaders()
{
    Trace(QStringLiteral("Get readers"));
    SCARDCONTEXT context = 0;
    const LONG established = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
    if (established != SCARD_S_SUCCESS) {
        SCardReleaseContext(context);
        if (DaemonUnreachable(established) || established == WindowsOutOfMemory)
            CheckServiceOnCardError();
        TraceError(QStringLiteral("GetReaders-1"), established);
        return {};
    }
    const ContextRelease release(context);
    QByteArray names;
    const LONG listed = ListReaderNames(context, names);
    if (listed == SCARD_E_NO_READERS_AVAILABLE)
        TraceReaderNotice(QStringLiteral("GetReaders-2 - No reader found"));
    else if (listed != SCARD_S_SUCCESS)
        TraceError(QStringLiteral("GetReaders-2"), listed);
    return SplitReaderNames(names);
}

QString TSmartCard::FindReader()
{
    const QStringList readers = GetReaders();
    if (readers.isEmpty()) {
        TraceReaderNotice(QStringLiteral("No reader found"));
        return {};
    }
    const QString reader = PreferredReader(readers);
    TraceReaderNotice(QStringLiteral("Info: Using reader ") + reader);
    return reader;
}

void TSmartCard::TraceReaderNotice(const QString& text)
{
    if (LastReaderNoticeTime.Claim())
        Trace(text);
}

QString TSmartCard::WaitCard()
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        if (DaemonUnreachable(established))
            CheckServiceOnCardError();
        ReportContextFailure(QStringLiteral("WaitCard-1"), established);
        return {};
    }
    const ContextRelease release(m_context);
    try {
        const QString reader = FindReader();
        std::optional<ReaderStatus> status = QueryReader(m_context, reader, SCARD_STATE_UNAWARE, 0);
        if (!status)
            return {};
        if (!status->Present()) {
            status = QueryReader(m_context, reader, status->eventState, PresenceWaitMs);
            if (!status || !status->Present())
                return {};
        }
        const QString atr = QString::fromLatin1(status->atr.toHex().toUpper());
        m_owner.RunOnUiThread([this] { m_owner.BringWindowToFront(); });
        return atr;
    } catch (const std::exception&) {
        return {};
    }
}

bool TSmartCard::WaitRemoveCard()
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure(QStringLiteral("WaitRemoveCard-1"), established);
        return false;
    }
    const ContextRelease release(m_context);
    try {
        const QString reader = FindReader();
        // An unaware current state makes the query answer at once.
        const std::optional<ReaderStatus> status =
            QueryReader(m_context, reader, SCARD_STATE_UNAWARE, PresenceWaitMs);
        return status && status->Present();
    } catch (const std::exception&) {
        return false;
    }
}

void TSmartCard::Trace(const QString& text)
{
    m_owner.WriteLog(text);
}

void TSmartCard::TraceError(const QString& tag, LONG code)
{
    Trace(tag + QStringLiteral(" => 0x") + Hex(code) + QStringLiteral(": ") +
          SystemMessageText(static_cast<quint32>(code)));
}

LONG TSmartCard::RenewContext()
{
    if (SCardIsValidContext(m_context) == SCARD_S_SUCCESS)
        SCardReleaseContext(m_context);
    return SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &m_context);
}

// The log lines of a context that could not be had, and the restart of the daemon that
// probably is the cause. An empty tag leaves out the tagged line.
void TSmartCard::ReportContextFailure(const QString& tag, LONG code)
{
    if (!tag.isEmpty())
        TraceError(tag, code);
    Trace(QStringLiteral("Warning: Unable to create context: ") + Hex(code));
    CheckServiceOnCardError();
}

// The frame of the operations that work on a present card: with the reader chosen, the
// action runs when a card is there at once; otherwise, or when it failed, a second look
// gives the reader up to a second to change, and the action runs on a card that is there
// then. Releases the context on the way out.
bool TSmartCard::WithPresentCard(const std::function<bool(const QString& reader)>& action,
                                 PresenceLook look)
{
    const ContextRelease release(m_context);
    try {
        const QString reader = FindReader();
        std::optional<ReaderStatus> status = QueryReader(m_context, reader, SCARD_STATE_UNAWARE, 0);
        if (!status)
            return false;
        if (look == PresenceLook::Once)
            return status->Present() && action(reader);
        if (status->Present() && action(reader))
            return true;
        status = QueryReader(m_context, reader, status->eventState, PresenceWaitMs);
        return status && status->Present() && action(reader);
    } catch (const std::exception&) {
        return false;
    }
}

bool TSmartCard::ReadFile(EidFileKind kind, QBuffer& stream)
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure(QStringLiteral("ReadFile-1"), established);
        return false;
    }
    return WithPresentCard(
        [&](const QString& reader) { return ReadConnected(kind, reader, stream); });
}

// True once connected, whatever the selection and the reads gave.
bool TSmartCard::ReadConnected(EidFileKind kind, const QString& reader, QBuffer& stream)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (!ConnectCard(m_context, reader, card, protocol)) {
        Trace(QStringLiteral("Fatal: Unable to connect to Card"));
        return false;
    }
    eIDSelectFile(kind, stream, card);
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    return true;
}

void TSmartCard::eIDSelectFile(EidFileKind kind, QBuffer& stream, SCARDHANDLE card)
{
    const std::optional<EidFileSelection> selection = SelectionOf(kind);
    if (!selection)
        return;
    try {
        CardAnswer answer;
        if (!selection->application.isEmpty())
            answer = Transmit(card, selection->application, FileReceiveLength);
        if (selection->application.isEmpty() || answer.Succeeded())
            answer = Transmit(card, selection->file, FileReceiveLength);
        if (!answer.Succeeded()) {
            TraceError(QStringLiteral("eIDSelectFile-1"), answer.result);
            Trace(QStringLiteral("Fatal: Unable to read card: ") + Hex(answer.result) +
                  QStringLiteral(" - ") + HexCode(answer.Sw1()) + QStringLiteral(" ") +
                  HexCode(answer.Sw2()) + QStringLiteral(" size=") +
                  QString::number(answer.response.size()));
            return;
        }
        ReadToEnd(card, stream);
    } catch (const std::exception&) {
        Trace(QStringLiteral("Fatal: Exception reading card"));
    }
}

// READ BINARY in steps of 255 bytes until the card refuses, which is how the end of the
// file shows. A read that overlaps the end is answered 6C xx and repeated once with Le xx;
// that Le stays for the reads that follow.
void TSmartCard::ReadToEnd(SCARDHANDLE card, QBuffer& stream)
{
    quint8 le = 0xFF;
    bool lengthCorrected = false;
    for (int offset = 0; offset <= LastOffset;) {
        const CardAnswer answer = Transmit(card, ReadBinaryCommand(offset, le), FileReceiveLength);
        if (answer.Complete() && answer.Sw1() == 0x6C) {
            // A card that asks for another length again would never let the loop go on.
            if (lengthCorrected)
                return;
            le = answer.Sw2();
            lengthCorrected = true;
            continue;
        }
        if (!answer.Complete() || answer.Sw1() != 0x90)
            return;
        stream.write(answer.Data());
        if (answer.Sw2() != 0x00)
            return;
        offset += ReadStep;
        lengthCorrected = false;
    }
}

bool TSmartCard::ReadPaymentCard(QBuffer& stream)
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure({}, established);
        return false;
    }
    return WithPresentCard(
        [&](const QString& reader) { return FindPaymentApplication(m_context, reader, stream); });
}

// The connection stays open: it ends with the release of the context.
bool TSmartCard::FindPaymentApplication(SCARDCONTEXT context, const QString& reader,
                                        QBuffer& stream)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (!ConnectCard(context, reader, card, protocol))
        return false;
    for (const QByteArray& select : PaymentApplicationSelects()) {
        if (TryPaymentApplication(select, card, stream))
            return true;
    }
    return false;
}

bool TSmartCard::TryPaymentApplication(const QByteArray& select, SCARDHANDLE card, QBuffer& stream)
{
    // Only an application that has its answer waiting (61 xx) is taken.
    const CardAnswer selected = Transmit(card, select, PaymentReceiveLength);
    if (!selected.Complete() || selected.Sw1() != 0x61)
        return false;
    bool kept = false;
    for (quint8 record = 0; record <= 5; ++record) {
        const CardAnswer probe =
            Transmit(card, ReadRecordCommand(record, 0x00), PaymentReceiveLength);
        if (!probe.Complete() || probe.Sw1() != 0x6C)
            continue;
        const CardAnswer answer =
            Transmit(card, ReadRecordCommand(record, probe.Sw2()), PaymentReceiveLength);
        if (KeptRecord(answer)) {
            stream.write(answer.response);
            kept = true;
        }
    }
    return kept;
}

bool TSmartCard::WithCardOnce(const std::function<bool(const QString& reader)>& action)
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure({}, established);
        return false;
    }
    return WithPresentCard(action, PresenceLook::Once);
}

bool TSmartCard::VerifyPin(const QString& pin)
{
    if (!AcceptablePin(pin))
        return false;
    return WithCardOnce([&](const QString& reader) { return VerifyConnected(pin, reader); });
}

// The status word of a refusal tells how many tries are left; it stays unread, as the PIN
// stays unlogged.
bool TSmartCard::VerifyConnected(const QString& pin, const QString& reader)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (!ConnectCard(m_context, reader, card, protocol))
        return false;
    const CardDisconnect disconnect(card);
    QByteArray command;
    const WipeOnExit wipe(command);
    FillVerifyCommand(command, pin);
    return Transmit(card, command, VerifyReceiveLength).Succeeded();
}

bool TSmartCard::SignChallenge(const QByteArray& challenge, QByteArray& salt, QBuffer& signature)
{
    if (TrimControls(challenge).isEmpty())
        return false;
    return WithCardOnce(
        [&](const QString& reader) { return SignConnected(challenge, salt, reader, signature); });
}

bool TSmartCard::SignConnected(const QByteArray& challenge, QByteArray& salt, const QString& reader,
                               QBuffer& signature)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (!ConnectCard(m_context, reader, card, protocol))
        return false;
    const CardDisconnect disconnect(card);
    salt = NewSalt();
    if (!Transmit(card, SecurityEnvironmentCommand, SignatureReceiveLength).Succeeded())
        return false;
    // 61 xx: the signature is ready for GET RESPONSE, whatever length the card announces.
    const CardAnswer computed =
        Transmit(card, ComputeSignatureCommand(salt, challenge), SignatureReceiveLength);
    if (!computed.Complete() || computed.Sw1() != 0x61)
        return false;
    const CardAnswer answer = Transmit(card, GetResponseCommand, SignatureReceiveLength);
    if (!answer.Succeeded() || answer.Data().isEmpty())
        return false;
    signature.write(answer.Data());
    return true;
}
