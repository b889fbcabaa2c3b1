#include "CardAccess.h"

#include "ClassCheckService.h"
#include "ReaderNoticeTime.h"
#include "ReaderStatus.h"
#include "ScopeExit.h"

#include <QByteArray>

#include <exception>
#include <optional>

namespace {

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

ReaderListing::Outcome FailedListing(LONG code)
{
    if (DaemonUnreachable(code))
        return ReaderListing::Outcome::NoDaemon;
    if (code == SCARD_E_NO_READERS_AVAILABLE)
        return ReaderListing::Outcome::NoReader;
    return ReaderListing::Outcome::Failed;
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

bool CardAccess::ConnectCard(SCARDCONTEXT context, const QString& reader, SCARDHANDLE& card,
                             DWORD& protocol)
{
    const QByteArray name = reader.toUtf8();
    const auto connect = [&](DWORD shareMode) {
        return m_pcsc.Connect(context, name.constData(), shareMode, SCARD_PROTOCOL_T0, card,
                              protocol);
    };
    for (const ConnectStep& step : ConnectSteps) {
        const LONG result = connect(step.shareMode);
        if (result == SCARD_S_SUCCESS)
            return true;
        m_log.TraceError(QLatin1String(step.tag), result);
        m_log.Trace(QLatin1String(step.failure) + ResultCode(result));
        // Exclusive access is worth a second try once the holder has let the card go.
        if (step.shareMode == SCARD_SHARE_EXCLUSIVE && result == SCARD_E_SHARING_VIOLATION) {
            WaitWhileInUse(context, reader);
            if (connect(step.shareMode) == SCARD_S_SUCCESS)
                return true;
        }
        if (step.next)
            m_log.Trace(QLatin1String(step.next));
    }
    return false;
}

// Gives a holder of the card up to two seconds to let it go.
void CardAccess::WaitWhileInUse(SCARDCONTEXT context, const QString& reader)
{
    const std::optional<ReaderStatus> status =
        QueryReader(m_pcsc, context, reader, SCARD_STATE_UNAWARE, SharingWaitMs);
    if (status && (status->eventState & (SCARD_STATE_INUSE | SCARD_STATE_EXCLUSIVE)) != 0)
        QueryReader(m_pcsc, context, reader, status->eventState, SharingWaitMs);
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
        return {.readers = {}, .outcome = FailedListing(established), .code = established};
    }
    const auto release = ContextRelease(m_pcsc, context);
    QByteArray names;
    const LONG listed = ListReaderNames(m_pcsc, context, names);
    if (listed == SCARD_E_NO_READERS_AVAILABLE)
        TraceReaderNotice(QStringLiteral("GetReaders-2 - No reader found"));
    else if (listed != SCARD_S_SUCCESS)
        m_log.TraceError(QStringLiteral("GetReaders-2"), listed);
    ReaderListing listing{.readers = SplitReaderNames(names),
                          .outcome = ReaderListing::Outcome::Listed,
                          .code = listed};
    if (listed != SCARD_S_SUCCESS)
        listing.outcome = FailedListing(listed);
    else if (listing.readers.isEmpty())
        listing.outcome = ReaderListing::Outcome::NoReader;
    return listing;
}

QString CardAccess::FindReader()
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

void CardAccess::TraceReaderNotice(const QString& text)
{
    if (LastReaderNoticeTime.Claim())
        m_log.Trace(text);
}

QString CardAccess::WaitCard()
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        if (DaemonUnreachable(established))
            CheckServiceOnCardError();
        ReportContextFailure(QStringLiteral("WaitCard-1"), established);
        return {};
    }
    const auto release = ContextRelease(m_pcsc, m_context);
    try {
        const QString reader = FindReader();
        std::optional<ReaderStatus> status =
            QueryReader(m_pcsc, m_context, reader, SCARD_STATE_UNAWARE, 0);
        if (!status)
            return {};
        if (!status->Present()) {
            status = QueryReader(m_pcsc, m_context, reader, status->eventState, PresenceWaitMs);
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

bool CardAccess::WaitRemoveCard()
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure(QStringLiteral("WaitRemoveCard-1"), established);
        return false;
    }
    const auto release = ContextRelease(m_pcsc, m_context);
    try {
        const QString reader = FindReader();
        // An unaware current state makes the query answer at once.
        const std::optional<ReaderStatus> status =
            QueryReader(m_pcsc, m_context, reader, SCARD_STATE_UNAWARE, PresenceWaitMs);
        return status && status->Present();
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

bool CardAccess::WithPresentCard(const QString& failureTag, PresenceLook look,
                                 const ReaderAction& action)
{
    const LONG established = RenewContext();
    if (established != SCARD_S_SUCCESS) {
        ReportContextFailure(failureTag, established);
        return false;
    }
    const auto release = ContextRelease(m_pcsc, m_context);
    return LookForCard(look, action);
}

// With the reader chosen, the action runs when a card is there at once; otherwise, or when
// it failed, a second look gives the reader up to a second to change, and the action runs
// on a card that is there then.
bool CardAccess::LookForCard(PresenceLook look, const ReaderAction& action)
{
    try {
        const QString reader = FindReader();
        std::optional<ReaderStatus> status =
            QueryReader(m_pcsc, m_context, reader, SCARD_STATE_UNAWARE, 0);
        if (!status)
            return false;
        if (look == PresenceLook::Once)
            return status->Present() && action(reader);
        if (status->Present() && action(reader))
            return true;
        status = QueryReader(m_pcsc, m_context, reader, status->eventState, PresenceWaitMs);
        return status && status->Present() && action(reader);
    } catch (const std::exception&) {
        return false;
    }
}

bool CardAccess::WithConnection(const QString& reader, const CardAction& action)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (!ConnectCard(m_context, reader, card, protocol))
        return false;
    const ScopeExit disconnect([this, card] { m_pcsc.Disconnect(card, SCARD_LEAVE_CARD); });
    return action(card);
}
