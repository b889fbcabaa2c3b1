#pragma once

#include "CardLog.h"
#include "CardResult.h"
#include "ClassSmartCardOwner.h"
#include "PcscApi.h"
#include "ReaderStatus.h"

#include <QString>
#include <QStringList>

#include <functional>

// The readers that a listing found, or why it found none: NoDaemon, NoReader (none listed,
// the listing's call may still have succeeded) or Failed.
using ReaderListing = CardValue<QStringList>;

// The way to the card in the chosen reader: the PC/SC context of the running operation,
// the reader choice, the wait for a card and the connection with the strongest access to
// be had. Every operation establishes its own context and releases it before it returns.
class CardAccess
{
public:
    // How long an operation waits for a card: a card that is not there at once, or on which
    // the action failed, may get a second look up to a second later. Commands that must not
    // run twice (a PIN check costs a try) take one look.
    enum class PresenceLook { Once, WithSecondLook };

    using ReaderAction = std::function<CardResult(const QString& reader)>;
    using CardAction = std::function<CardResult(SCARDHANDLE card)>;

    CardAccess(TSmartCardOwner& owner, CardLog& log, PcscApi& pcsc)
        : m_owner(owner)
        , m_log(log)
        , m_pcsc(pcsc)
    {}
    CardAccess(const CardAccess&) = delete;
    CardAccess& operator=(const CardAccess&) = delete;

    // The readers, listed and logged under the tag GetReaders, with the reason of an empty
    // list.
    ReaderListing ListReaders();
    // The reader to use, or why there is none.
    CardValue<QString> FindReader();
    // The ATR text of the card in the reader, waiting up to about a second for one; CardGone
    // when none came. A card seen brings the window to the front.
    CardValue<QString> WaitCard();
    // True while a card is in the reader.
    bool WaitRemoveCard();

    // Connects with the strongest access to be had: exclusive, then direct, then shared. A
    // failure is that of the last access asked for.
    CardResult ConnectCard(SCARDCONTEXT context, const QString& reader, SCARDHANDLE& card,
                           DWORD& protocol);

    // Runs the action on a fresh context once a card is present in the chosen reader, as
    // the look allows, and gives its result; else why no context, reader or card was had. A
    // context that could not be had is logged under the tag (none when empty).
    CardResult WithPresentCard(const QString& failureTag, PresenceLook look,
                               const ReaderAction& action);
    // Connects to the card in the reader and runs the action on the connection, which ends
    // with it; the connection's failure when none was had.
    CardResult WithConnection(const QString& reader, const CardAction& action);

    // The context of the running or last operation; stale once that operation returned.
    SCARDCONTEXT Context() const { return m_context; }
    CardLog& Log() { return m_log; }
    PcscApi& Pcsc() { return m_pcsc; }

private:
    LONG RenewContext();
    void ReportContextFailure(const QString& tag, LONG code);
    CardResult LookForCard(PresenceLook look, const ReaderAction& action);
    // The reader's state at once; why no reader was chosen when the query failed for that.
    CardValue<ReaderStatus> FirstLook(const CardValue<QString>& reader);
    void WaitWhileInUse(SCARDCONTEXT context, const QString& reader);
    void TraceReaderNotice(const QString& text);

    TSmartCardOwner& m_owner;
    CardLog& m_log;
    PcscApi& m_pcsc;
    SCARDCONTEXT m_context = 0;
};

// Of the listed readers, the first whose name holds "ACS" in any letter case, else the
// first one; empty text for an empty list.
QString PreferredReader(const QStringList& readers);
