/*
 * Drives a card through the PC/SC daemon in two ways: through the client's card layer, while the
 * card keeps the exchanges, and through bare winscard calls that send the same commands again. The
 * card must be in the reader before either is used. A recording holds one list of exchanges for
 * each file, and each list is the input of one replay, which compares every answer with the
 * recorded one.
 */
#include "CardWork.h"

#include "CardPresence.h"
#include "ClassSmartCard.h"
#include "DirectCardOwner.h"
#include "VirtualCard.h"

#include <QBuffer>

#include <cstdio>
#include <numeric>

namespace {

// The room the card layer gives a file command's answer.
constexpr DWORD AnswerRoom = 301;

} // namespace

bool InsertIntoEmptyReader(VirtualCard& card)
{
    const std::string reader = VpcdSlot::ReaderName(0);
    if (!WaitForCardAbsent(reader)) {
        std::fprintf(stderr, "the PC/SC daemon does not run, or sees a card in %s\n",
                     reader.c_str());
        return false;
    }
    card.Insert(0);
    if (!WaitForCardPresent(reader)) {
        std::fprintf(stderr, "the PC/SC daemon did not see the card come into %s\n",
                     reader.c_str());
        return false;
    }
    return true;
}

QByteArray ReadWithCardLayer(EidFileKind kind)
{
    DirectCardOwner owner;
    TSmartCard card(owner);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    card.ReadFile(kind, stream);
    return stream.data();
}

std::optional<std::vector<FileExchanges>> RecordIdentificationExchanges(VirtualCard& card)
{
    std::vector<FileExchanges> files;
    for (const EidFileKind kind : IdentificationFiles) {
        // Cleared before each read, so that the entry pushed below holds this file's exchanges
        // alone and not those of the files before it.
        card.ClearExchanges();
        if (ReadWithCardLayer(kind).isEmpty()) {
            std::fprintf(stderr, "the card layer read nothing of file %d\n",
                         static_cast<int>(kind));
            return std::nullopt;
        }
        files.push_back(card.Exchanges());
    }
    return files;
}

std::size_t CommandCount(const std::vector<FileExchanges>& files)
{
    return std::accumulate(
        files.begin(), files.end(), std::size_t{0},
        [](std::size_t sum, const FileExchanges& file) { return sum + file.size(); });
}

BareCardReplay::BareCardReplay(std::string reader)
    : m_reader(std::move(reader))
{
    const LONG result = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &m_context);
    m_ready = result == SCARD_S_SUCCESS;
    if (!m_ready)
        std::fprintf(stderr, "SCardEstablishContext: %s\n", pcsc_stringify_error(result));
}

BareCardReplay::~BareCardReplay()
{
    if (m_ready)
        SCardReleaseContext(m_context);
}

bool BareCardReplay::Replay(const FileExchanges& exchanges)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    const LONG connected = SCardConnect(m_context, m_reader.c_str(), SCARD_SHARE_EXCLUSIVE,
                                        SCARD_PROTOCOL_T0, &card, &protocol);
    if (connected != SCARD_S_SUCCESS) {
        std::fprintf(stderr, "SCardConnect: %s\n", pcsc_stringify_error(connected));
        return false;
    }
    // An empty list leaves this true, so the replay then succeeds once the connection is made.
    bool same = true;
    for (const Exchange& exchange : exchanges) {
        // A failed command ends the loop without returning, so that the disconnect below still
        // runs and gives up the exclusive connection.
        same = Send(card, exchange);
        if (!same)
            break;
    }
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    return same;
}

bool BareCardReplay::Send(SCARDHANDLE card, const Exchange& exchange)
{
    BYTE answer[AnswerRoom];
    // SCardTransmit reads the room from this variable, here 301 bytes, and puts the answer's size
    // in its place.
    DWORD length = sizeof answer;
    const LONG result =
        SCardTransmit(card, SCARD_PCI_T0, exchange.command.data(),
                      static_cast<DWORD>(exchange.command.size()), nullptr, answer, &length);
    if (result != SCARD_S_SUCCESS) {
        std::fprintf(stderr, "SCardTransmit: %s\n", pcsc_stringify_error(result));
        return false;
    }
    // With both ends given, the lengths count too: an answer of 2 bytes does not match a recorded
    // one of 4, even when those 2 agree.
    if (!std::equal(answer, answer + length, exchange.response.begin(), exchange.response.end())) {
        std::fprintf(stderr, "the card answered %s otherwise than before\n",
                     ToHex(exchange.command).c_str());
        return false;
    }
    return true;
}
