#pragma once

#include "ServiceControl.h"

#include <QStringList>

#include <mutex>

// A service manager in memory, for tests of the logic above the service layer: it answers
// from a script and keeps a journal of every call in order. Handles it gives out must not
// outlive it.
class ServiceControlFake : public ServiceControl
{
public:
    struct Script
    {
        QList<ServiceStatus> services; // what the listing shows
        bool refuseAllAccess = false;
        QList<ServiceState> queryAnswers; // one per status query; the last one repeats
        QString failingCall;              // a journal entry that throws instead of answering
        QString refusedCall;              // one that is refused: "may not ENTRY"
    };

    explicit ServiceControlFake(Script script)
        : m_script(std::move(script))
    {}

    OpenedManager OpenManager(ManagerAccess access) override;

    // "open manager all access", "open manager execute", "list", "open service NAME",
    // "start", "stop", "query", "close service", "close manager", and the test's own notes.
    QStringList Journal() const;
    void Note(const QString& entry);

    // Notes the entry, then throws std::runtime_error when the script fails that call, and
    // gives the refusal when it refuses it.
    ServiceRefusal Call(const QString& entry);
    const Script& Answers() const { return m_script; }
    ServiceState NextQueryAnswer();

private:
    const Script m_script;
    mutable std::mutex m_lock;
    QStringList m_journal;
    qsizetype m_queriesAnswered = 0;
};
