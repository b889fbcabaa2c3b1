/*
 * Plays a PC/SC reader within the process: the test inserts and removes card models, and Transmit
 * hands the card layer's commands to the model. One mutex guards the reader's state, and the
 * condition variable wakes state queries and delayed answers when a card comes or goes. Each
 * arrival and departure raises an event count; a connection remembers the count at its making and
 * holds its card only while that count stands.
 */
#include "InProcessReader.h"

#include "CardCommands.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// The reader's name as a PC/SC multi-string: each name ends with a NUL, and the list with one
// more.
constexpr char ReaderNames[] = "In-process Reader 00\0";

} // namespace

void InProcessReader::Insert(std::unique_ptr<CardModel> model)
{
    const std::lock_guard lock(m_lock);
    // Replacing a card counts as a departure and an arrival, so connections to the old card fail
    // although a card is present again.
    if (m_present)
        TakeOut();
    m_card = std::make_shared<Insertion>(std::move(model));
    m_present = true;
    m_powered = false;
    ++m_events;
    m_changed.notify_all();
}

void InProcessReader::Remove()
{
    const std::lock_guard lock(m_lock);
    if (m_present)
        TakeOut();
}

QStringList InProcessReader::Commands() const
{
    // The shared pointer keeps this insertion alive while its record is read outside the lock,
    // even if another card is put in meanwhile.
    std::shared_ptr<Insertion> card;
    {
        const std::lock_guard lock(m_lock);
        card = m_card;
    }
    return card ? CommandTexts(card->record.Commands()) : QStringList();
}

QStringList InProcessReader::SelectedFiles() const
{
    return ::SelectedFiles(Commands());
}

QString InProcessReader::ReaderName()
{
    // The conversion stops at the first NUL, which leaves the name without the list's end.
    return QString::fromLatin1(ReaderNames);
}

LONG InProcessReader::EstablishContext(DWORD, SCARDCONTEXT& context)
{
    const std::lock_guard lock(m_lock);
    context = ++m_lastContext;
    m_contexts.insert(context);
    return SCARD_S_SUCCESS;
}

LONG InProcessReader::ReleaseContext(SCARDCONTEXT context)
{
    const std::lock_guard lock(m_lock);
    return m_contexts.erase(context) != 0 ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

LONG InProcessReader::IsValidContext(SCARDCONTEXT context)
{
    const std::lock_guard lock(m_lock);
    return m_contexts.contains(context) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

LONG InProcessReader::ListReaders(SCARDCONTEXT context, char* names, DWORD& length)
{
    const std::lock_guard lock(m_lock);
    if (!m_contexts.contains(context))
        return SCARD_E_INVALID_HANDLE;
    if (names) {
        if (length < sizeof ReaderNames)
            return SCARD_E_INSUFFICIENT_BUFFER;
        std::memcpy(names, ReaderNames, sizeof ReaderNames);
    }
    // 22 in all: the name's 20 characters and two NULs. Without a buffer only this length is
    // given, so a caller can size its buffer with a first call.
    length = sizeof ReaderNames;
    return SCARD_S_SUCCESS;
}

LONG InProcessReader::GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs,
                                      SCARD_READERSTATE* states, DWORD count)
{
    std::unique_lock lock(m_lock);
    if (!m_contexts.contains(context))
        return SCARD_E_INVALID_HANDLE;
    const QString name = ReaderName();
    for (DWORD index = 0; index < count; ++index) {
        if (QString::fromUtf8(states[index].szReader) != name)
            return SCARD_E_UNKNOWN_READER;
    }
    // The count exposes a swap between two queries: the present bit is the same, but the count is
    // two higher. The changed flag is masked out so that a caller can hand back the last event
    // state as its current one.
    const auto differs = [this](const SCARD_READERSTATE& state) {
        return state.dwCurrentState == SCARD_STATE_UNAWARE ||
               (state.dwCurrentState & ~SCARD_STATE_CHANGED) != State();
    };
    // The wait releases the lock, which lets Insert and Remove in; their notification has the
    // states compared again.
    const bool changed = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::any_of(states, states + count, differs);
    });
    if (!changed)
        return SCARD_E_TIMEOUT;
    // m_card stays set after a removal, so m_present decides whether there is an ATR to give.
    const Bytes atr = m_present ? m_card->model->Atr() : Bytes();
    for (DWORD index = 0; index < count; ++index) {
        SCARD_READERSTATE& state = states[index];
        state.dwEventState = State() | (differs(state) ? SCARD_STATE_CHANGED : 0);
        state.cbAtr = static_cast<DWORD>(std::min(atr.size(), sizeof state.rgbAtr));
        std::copy_n(atr.begin(), state.cbAtr, state.rgbAtr);
    }
    return SCARD_S_SUCCESS;
}

// One caller at a time: every share mode is granted.
LONG InProcessReader::Connect(SCARDCONTEXT context, const char* reader, DWORD,
                              DWORD preferredProtocols, SCARDHANDLE& card, DWORD& activeProtocol)
{
    const std::lock_guard lock(m_lock);
    if (!m_contexts.contains(context))
        return SCARD_E_INVALID_HANDLE;
    if (QString::fromUtf8(reader) != ReaderName())
        return SCARD_E_UNKNOWN_READER;
    if (!m_present)
        return SCARD_E_NO_SMARTCARD;
    if ((preferredProtocols & SCARD_PROTOCOL_T0) == 0)
        return SCARD_E_PROTO_MISMATCH;
    // Powering up starts the card afresh.
    if (!m_powered) {
        m_card->model->Reset();
        m_powered = true;
    }
    card = ++m_lastHandle;
    // Storing the count ties the handle to this insertion, not to whichever card is in the reader
    // later.
    m_connections.emplace(card, m_events);
    activeProtocol = SCARD_PROTOCOL_T0;
    return SCARD_S_SUCCESS;
}

LONG InProcessReader::Disconnect(SCARDHANDLE card, DWORD disposition)
{
    const std::lock_guard lock(m_lock);
    if (!m_connections.contains(card))
        return SCARD_E_INVALID_HANDLE;
    // Asked before the erase, since Holds looks the connection up. When its card has left, the
    // disposition must not reset the card that may have followed.
    const bool held = Holds(card);
    m_connections.erase(card);
    if (!held || disposition == SCARD_LEAVE_CARD)
        return SCARD_S_SUCCESS;
    m_card->model->Reset();
    // Unpowered or ejected, the card stays off until the next connection.
    m_powered = disposition == SCARD_RESET_CARD;
    return SCARD_S_SUCCESS;
}

LONG InProcessReader::Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST*, const BYTE* command,
                               DWORD commandLength, BYTE* answer, DWORD& answerLength)
{
    std::unique_lock lock(m_lock);
    if (!m_connections.contains(card))
        return SCARD_E_INVALID_HANDLE;
    if (!Holds(card))
        return SCARD_W_REMOVED_CARD;
    // Kept for the record, should a test put another card in meanwhile.
    const std::shared_ptr<Insertion> inserted = m_card;
    const Bytes sent(command, command + commandLength);
    // The model answers with the lock held, so it must not call back into the reader.
    const CardReply reply = inserted->model->Respond(sent);
    // The lock is free during the delay so that Remove can act; the wait ends early only if this
    // connection's card leaves.
    const bool removedMeanwhile =
        reply.delay.count() > 0 &&
        m_changed.wait_for(lock, reply.delay, [&] { return !Holds(card); });
    if (removedMeanwhile || reply.pulled) {
        inserted->record.Record({sent, {}});
        // A card removed during the delay is already out, and another may be in its place; only
        // one pulled by its own model is still there to take out.
        if (Holds(card))
            TakeOut();
        return SCARD_W_REMOVED_CARD;
    }
    // Recorded before the size check: the card has received the command even if the caller's
    // buffer is too small.
    inserted->record.Record({sent, reply.response});
    if (reply.response.size() > answerLength)
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::copy(reply.response.begin(), reply.response.end(), answer);
    answerLength = static_cast<DWORD>(reply.response.size());
    return SCARD_S_SUCCESS;
}

DWORD InProcessReader::State() const
{
    // The first insertion gives 0x00010020, its removal 0x00020010.
    return (m_events << 16) | (m_present ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY);
}

bool InProcessReader::Holds(SCARDHANDLE card) const
{
    const auto connection = m_connections.find(card);
    // A connection made at count 1 fails after a removal (2) and stays failed after the next
    // insertion (3).
    return m_present && connection != m_connections.end() && connection->second == m_events;
}

// Every card loses its power when it leaves the reader.
void InProcessReader::TakeOut()
{
    m_present = false;
    m_powered = false;
    ++m_events;
    // Needs a card in the reader. m_card is kept, so Commands still tells what the departed card
    // received.
    m_card->model->Reset();
    m_changed.notify_all();
}
