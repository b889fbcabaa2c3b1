#include "CardAccess.h"

#include "ClassCheckService.h"
#include "ReaderNoticeTime.h"
#include "ReaderStatus.h"
#include "ScopeExit.h"

#include <QByteArray>

#include <exception>

namespace {

constexpr DWORD PresenceWaitMs = 1000;
constexpr DWORD SharingWaitMs = 2000;

bool DaemonUnreachable(LONG code)
{
    return ResultOf(code).outcome == CardOutcome::NoDaemon;
}

constexpr LONG WindowsOutOfMemory = 14;

// A wait for a change that ran out leaves the reader as the look before it found it.
CardResult NoChange(const CardResult& wait, const CardResult& before)
{
    return wait.code == SCARD_E_TIMEOUT ? before : wait;
}

// The steps of the connection, strongest access first. Each failure is logged under its tag
// and its text with the code; a step that is not the last then announces the next.
struct ConnectStep
{
    DWORD shareMode;
    const char* tag;
    const char* failure;
    const char* next;
};

constexpr ConnectStep ConnectSteps[] = {
    {SCARD_SHARE_EXCLUSIVE, "ConnectCard-1", "Warning: Exclusive Access returned ",
     "Warning: Unable to get exclusive access to Card, some other program might be using it. "
     "Trying direct access"},
    {SCARD_SHARE_DIRECT, "ConnectCard-2", "Warning: Exclusive Access returned ",
     "Warning: Unable to get direct access to Card, some other program might be using it. "
     "Trying shared access"},
    {SCARD_SHARE_SHARED, "ConnectCard-3", "Fatal: ConnectCard failed: ", nullptr},
};

auto ContextRelease(PcscApi& pcsc, SCARDCONTEXT context)
{
    return ScopeExit([&pcsc, context] { pcsc.ReleaseContext(context); });
}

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

LONG ListReaderNames(PcscApi& pcsc, SCARDCONTEXT context, QByteArray& names)
{
    DWORD length = 0;
    LONG result = pcsc.ListReaders(context, nullptr, length);
    if (result != SCARD_S_SUCCESS)
        return result;
    names.resize(static_cast<qsizetype>(length));
    result = pcsc.ListReaders(context, names.data(), length);
    if (result != SCARD_S_SUCCESS)
        names.clear();
    else
        names.truncate(static_cast<qsizetype>(length));
    return result;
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

CardResult CardAccess::ConnectCard(SCARDCONTEXT context, const QString& reader, SCARDHANDLE& card,
                                   DWORD& protocol)
{
    const QByteArray name = reader.toUtf8();
    const auto connect = [&](DWORD shareMode) {
        return m_pcsc.Connect(context, name.constData(), shareMode, SCARD_PROTOCOL_T0, card,
                              protocol);
    };
    LONG result = SCARD_S_SUCCESS;
    for (const ConnectStep& step : ConnectSteps) {
        result = connect(step.shareMode);
        if (result == SCARD_S_SUCCESS)
            return {};
        m_log.TraceError(QLatin1String(step.tag), result);
        m_log.Trace(QLatin1String(step.failure) + ResultCode(result));
        // Exclusive access is worth a second try once the holder has let the card go.
        if (step.shareMode == SCARD_SHARE_EXCLUSIVE && result == SCARD_E_SHARING_VIOLATION) {
            WaitWhileInUse(context, reader);
            if (connect(step.shareMode) == SCARD_S_SUCCESS)
                return {};
        }
        if (step.next)
            m_log.Trace(QLatin1String(step.next));
    }
    return ResultOf(result);
}

// Gives a holder of the card up to two seconds to let it go.
void CardAccess::WaitWhileInUse(SCARDCONTEXT context, const QString& reader)
{
    const CardValue<ReaderStatus> status =
        QueryReader(m_pcsc, context, reader, SCARD_STATE_UNAWARE, SharingWaitMs);
    if (status.Done() &&
        (status.value.eventState & (SCARD_STATE_INUSE | SCARD_STATE_EXCLUSIVE)) != 0)
        QueryReader(m_pcsc, context, reader, status.value.eventState, SharingWaitMs);
}

ReaderListing CardAccess::ListReaders()
{
    m_log.Trace(QStringLiteral("Get readers"));
    SCARDCONTEXT context = 0;
    const LONG established = m_pcsc.EstablishContext(SCARD_SCOPE_USER, context);
    if (established != SCARD_S_SUCCESS) {
        m_pcsc.ReleaseContext(context);
        if (DaemonUnreachable(established) || established == WindowsOutOfMemory)
            CheckServiceOnCardError();
        m_log.TraceError(QStringLiteral("GetReaders-1"), established);
        return ResultOf(established);
    }
    const auto release = ContextRelease(m_pcsc, context);
    QByteArray names;
    const LONG listed = ListReaderNames(m_pcsc, context, names);
    if (listed == SCARD_E_NO_READERS_AVAILABLE)
        TraceReaderNotice(QStringLiteral("GetReaders-2 - No reader found"));
    else if (listed != SCARD_S_SUCCESS)
        m_log.TraceError(QStringLiteral("GetReaders-2"), listed);
    if (listed != SCARD_S_SUCCESS)
        return ResultOf(listed);
    const QStringList readers = SplitReaderNames(names);
    if (readers.isEmpty())
        return CardResult{CardOutcome::NoReader};
    return readers;
}

CardValue<QString> CardAccess::FindReader()
{
    const ReaderListing listing = ListReaders();
    if (!listing.Done()) {
        TraceReaderNotice(QStringLiteral("No reader found"));
        return listing;
    }
    const QString reader = PreferredReader(listing.value);
    TraceReaderNotice(QStringLiteral("Info: Using reader ") + reader);
    return reader;
}

void CardAccess::TraceReaderNotice(const QString& text)
{
    if (LastReaderNoticeTime.Claim())
        m_log.Trace(text);
}

CardValue<QString> CardAccess::WaitCard()
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        if (DaemonUnreachable(established))
            CheckServiceOnCardError();
        ReportContextFailure(QStringLiteral("WaitCard-1"), established);
        return ResultOf(established);
    }
    const auto release = ContextRelease(m_pcsc, m_context);
    try {
        const CardValue<QString> reader = FindReader();
        CardValue<ReaderStatus> status = FirstLook(reader);
        if (!status.Done())
            return status;
        if (!status.value.Present()) {
            status = QueryReader(m_pcsc, m_context, reader.value, status.value.eventState,
                                 PresenceWaitMs);
            if (!status.Done())
                return NoChange(status, CardResult{CardOutcome::CardGone});
            if (!status.value.Present())
                return CardResult{CardOutcome::CardGone};
        }
        const QString atr = QString::fromLatin1(status.value.atr.toHex().toUpper());
        m_owner.RunOnUiThread([this] { m_owner.BringWindowToFront(); });
        return atr;
    } catch (const std::exception&) {
        return CardResult{CardOutcome::Failed};
    }
}

bool CardAccess::WaitRemoveCard()
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure(QStringLiteral("WaitRemoveCard-1"), established);
        return false;
    }
    const auto release = ContextRelease(m_pcsc, m_context);
    try {
        const QString reader = FindReader().value;
        // An unaware current state makes the query answer at once.
        const CardValue<ReaderStatus> status =
            QueryReader(m_pcsc, m_context, reader, SCARD_STATE_UNAWARE, PresenceWaitMs);
        return status.Done() && status.value.Present();
    } catch (const std::exception&) {
        return false;
    }
}

LONG CardAccess::RenewContext()
{
    if (m_pcsc.IsValidContext(m_context) == SCARD_S_SUCCESS)
        m_pcsc.ReleaseContext(m_context);
    return m_pcsc.EstablishContext(SCARD_SCOPE_USER, m_context);
}

// The log lines of a context that could not be had, and the restart of the daemon that
// probably is the cause. An empty tag leaves out the tagged line.
void CardAccess::ReportContextFailure(const QString& tag, LONG code)
{
    if (!tag.isEmpty())
        m_log.TraceError(tag, code);
    m_log.Trace(QStringLiteral("Warning: Unable to create context: ") + ResultCode(code));
    CheckServiceOnCardError();
}

CardResult CardAccess::WithPresentCard(const QString& failureTag, PresenceLook look,
                                       const ReaderAction& action)
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure(failureTag, established);
        return ResultOf(established);
    }
    const auto release = ContextRelease(m_pcsc, m_context);
    return LookForCard(look, action);
}

// With the reader chosen, the action runs when a card is there at once; otherwise, or when
// it failed, a second look gives the reader up to a second to change, and the action runs
// on a card that is there then.
CardResult CardAccess::LookForCard(PresenceLook look, const ReaderAction& action)
{
    const auto actOnPresent = [&](const CardValue<QString>& reader,
                                  const ReaderStatus& status) -> CardResult {
        if (!status.Present())
            return {CardOutcome::CardGone};
        return action(reader.value);
    };
    try {
        const CardValue<QString> reader = FindReader();
        const CardValue<ReaderStatus> first = FirstLook(reader);
        if (!first.Done())
            return first;
        const CardResult result = actOnPresent(reader, first.value);
        if (look == PresenceLook::Once || result.Done())
            return result;
        const CardValue<ReaderStatus> second =
            QueryReader(m_pcsc, m_context, reader.value, first.value.eventState, PresenceWaitMs);
        if (!second.Done())
            return NoChange(second, result);
        return actOnPresent(reader, second.value);
    } catch (const std::exception&) {
        return {CardOutcome::Failed};
    }
}

// The query runs also when no reader was chosen, and then fails for the empty name: the
// listing tells better why.
CardValue<ReaderStatus> CardAccess::FirstLook(const CardValue<QString>& reader)
{
    CardValue<ReaderStatus> status =
        QueryReader(m_pcsc, m_context, reader.value, SCARD_STATE_UNAWARE, 0);
    if (!status.Done() && !reader.Done())
        return static_cast<const CardResult&>(reader);
    return status;
}

CardResult CardAccess::WithConnection(const QString& reader, const CardAction& action)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (const CardResult connected = ConnectCard(m_context, reader, card, protocol);
        !connected.Done())
        return connected;
    const ScopeExit disconnect([this, card] { m_pcsc.Disconnect(card, SCARD_LEAVE_CARD); });
    return action(card);
}
