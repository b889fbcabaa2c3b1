#include "ServiceControlFake.h"

#include <stdexcept>

namespace {

class FakeService : public ControlledService
{
public:
    explicit FakeService(ServiceControlFake& control)
        : m_control(control)
    {}
    // Uses Note rather than Call, since Call may throw and an exception must not leave a
    // destructor.
    ~FakeService() override { m_control.Note(QStringLiteral("close service")); }

    ServiceRefusal Start() override { return m_control.Call(QStringLiteral("start")); }

    ServiceRefusal Stop() override { return m_control.Call(QStringLiteral("stop")); }

    ServiceState QueryState() override
    {
        m_control.Call(QStringLiteral("query"));
        return m_control.NextQueryAnswer();
    }

private:
    ServiceControlFake& m_control;
};

class FakeManager : public ServiceManager
{
public:
    explicit FakeManager(ServiceControlFake& control)
        : m_control(control)
    {}
    ~FakeManager() override { m_control.Note(QStringLiteral("close manager")); }

    QList<ServiceStatus> ListServices() override
    {
        m_control.Call(QStringLiteral("list"));
        return m_control.Answers().services;
    }

    std::unique_ptr<ControlledService> OpenService(const QString& name) override
    {
        m_control.Call(QStringLiteral("open service ") + name);
        for (const ServiceStatus& service : m_control.Answers().services) {
            if (service.name == name)
                return std::make_unique<FakeService>(m_control);
        }
        // A name that is not in the scripted listing gives a null pointer, not an exception; the
        // attempt is in the journal all the same.
        return {};
    }

private:
    ServiceControlFake& m_control;
};

} // namespace

OpenedManager ServiceControlFake::OpenManager(ManagerAccess access)
{
    const bool allAccess = access == ManagerAccess::AllAccess;
    ServiceRefusal refusal = Call(allAccess ? QStringLiteral("open manager all access")
                                            : QStringLiteral("open manager execute"));
    if (allAccess && m_script.refuseAllAccess)
        refusal = QStringLiteral("no access");
    if (!refusal.isEmpty())
        return {nullptr, refusal};
    return {std::make_unique<FakeManager>(*this), {}};
}

QStringList ServiceControlFake::Journal() const
{
    const std::lock_guard guard(m_lock);
    return m_journal;
}

void ServiceControlFake::Note(const QString& entry)
{
    const std::lock_guard guard(m_lock);
    m_journal.append(entry);
}

ServiceRefusal ServiceControlFake::Call(const QString& entry)
{
    Note(entry);
    if (entry == m_script.failingCall)
        throw std::runtime_error("refused " + entry.toStdString());
    return entry == m_script.refusedCall ? QStringLiteral("may not ") + entry : ServiceRefusal();
}

ServiceState ServiceControlFake::NextQueryAnswer()
{
    const std::lock_guard guard(m_lock);
    if (m_script.queryAnswers.isEmpty())
        return ServiceState::Unknown;
    // With two scripted answers the index runs 0, 1, 1 and so on. The counter is shared by all
    // service handles of this fake.
    const qsizetype index = std::min(m_queriesAnswered++, m_script.queryAnswers.size() - 1);
    return m_script.queryAnswers[index];
}
