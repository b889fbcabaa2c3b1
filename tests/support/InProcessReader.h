#pragma once

#include "CardModel.h"
#include "ExchangeRecord.h"
#include "PcscApi.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// PC/SC with one reader, "In-process Reader 00", and the card model that a test puts in it
// and takes out, in place of the daemon and the vpcd driver: the card answers on the thread
// that transmits. It behaves as the daemon's reader does where the card layer can tell. A
// state query answers at once when the state differs from the caller's, and otherwise waits
// for a change or its time-out; a connection powers a card up, and a disposition that resets
// or unpowers the card resets it; a card pulled out by its model, or removed while its answer
// is delayed, fails the command as a removed card does, and the reader is empty from then on.
// Safe on any thread: a worker talks to the card while the test inserts and removes.
class InProcessReader : public PcscApi
{
public:
    InProcessReader() = default;
    InProcessReader(const InProcessReader&) = delete;
    InProcessReader& operator=(const InProcessReader&) = delete;

    // Takes out a card still in the reader first.
    void Insert(std::unique_ptr<CardModel> model);
    // Does nothing when the reader is empty.
    void Remove();

    // The commands that the card last put in received, as upper-case hexadecimal with blanks.
    QStringList Commands() const;
    // The files that path selections chose, by their own identifier ("4031").
    QStringList SelectedFiles() const;

    static QString ReaderName();

    LONG EstablishContext(DWORD scope, SCARDCONTEXT& context) override;
    LONG ReleaseContext(SCARDCONTEXT context) override;
    LONG IsValidContext(SCARDCONTEXT context) override;
    LONG ListReaders(SCARDCONTEXT context, char* names, DWORD& length) override;
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                         DWORD count) override;
    LONG Connect(SCARDCONTEXT context, const char* reader, DWORD shareMode,
                 DWORD preferredProtocols, SCARDHANDLE& card, DWORD& activeProtocol) override;
    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override;
    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* protocol, const BYTE* command,
                  DWORD commandLength, BYTE* answer, DWORD& answerLength) override;

private:
    // A card from its insertion on, kept after its removal for what it received.
    struct Insertion
    {
        explicit Insertion(std::unique_ptr<CardModel> card)
            : model(std::move(card))
        {}

        std::unique_ptr<CardModel> model;
        ExchangeRecord record;
    };

    // These three with m_lock held. The state as the daemon reports it: the count of arrivals
    // and departures in the upper half, and whether a card is there.
    DWORD State() const;
    // Whether the card that the connection was made to is still in the reader.
    bool Holds(SCARDHANDLE card) const;
    void TakeOut();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::shared_ptr<Insertion> m_card;
    bool m_present = false;
    bool m_powered = false;
    DWORD m_events = 0;
    SCARDCONTEXT m_lastContext = 0;
    std::set<SCARDCONTEXT> m_contexts;
    SCARDHANDLE m_lastHandle = 0;
    // Each connection, and the count of events at the arrival of the card it was made to.
    std::map<SCARDHANDLE, DWORD> m_connections;
};
