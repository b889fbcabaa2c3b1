#include "CardAuthentication.h"

#include "CardAnswer.h"
#include "ScopeExit.h"
#include "SecretWipe.h"
#include "TrimControls.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

namespace {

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

CardResult CardAuthentication::WithCardOnce(const CardAccess::CardAction& action)
{
    return m_access.WithPresentCard({}, CardAccess::PresenceLook::Once, [&](const QString& reader) {
        return m_access.WithConnection(reader, action);
    });
}

CardResult CardAuthentication::VerifyPin(const QString& pin)
{
    if (!AcceptablePin(pin))
        return {CardOutcome::Refused};
    return WithCardOnce([&](SCARDHANDLE card) { return VerifyConnected(pin, card); });
}

// The status word of a refusal tells how many tries are left; it stays unread, as the PIN
// stays unlogged.
CardResult CardAuthentication::VerifyConnected(const QString& pin, SCARDHANDLE card)
{
    QByteArray command;
    // Zeros over the digits on the way out, whatever happened on the way.
    const ScopeExit wipe([&command] { WipeBytes(command, "VERIFY command"); });
    FillVerifyCommand(command, pin);
    return Transmit(m_access.Pcsc(), card, command, VerifyReceiveLength).Result();
}

CardResult CardAuthentication::SignChallenge(const QByteArray& challenge, QByteArray& salt,
                                             QBuffer& signature)
{
    if (TrimControls(challenge).isEmpty())
        return {CardOutcome::Refused};
    return WithCardOnce(
        [&](SCARDHANDLE card) { return SignConnected(challenge, salt, card, signature); });
}

CardResult CardAuthentication::SignConnected(const QByteArray& challenge, QByteArray& salt,
                                             SCARDHANDLE card, QBuffer& signature)
{
    PcscApi& pcsc = m_access.Pcsc();
    salt = NewSalt();
    const CardAnswer environment =
        Transmit(pcsc, card, SecurityEnvironmentCommand, SignatureReceiveLength);
    if (!environment.Succeeded())
        return environment.Failure();
    // 61 xx: the signature is ready for GET RESPONSE, whatever length the card announces.
    const CardAnswer computed =
        Transmit(pcsc, card, ComputeSignatureCommand(salt, challenge), SignatureReceiveLength);
    if (!computed.Sw1Is(StatusWord::ResponseWaiting))
        return computed.Failure();
    const CardAnswer answer = Transmit(pcsc, card, GetResponseCommand, SignatureReceiveLength);
    if (!answer.Succeeded() || answer.Data().isEmpty())
        return answer.Failure();
    signature.write(answer.Data());
    return {};
}
