#include "ClientInstall.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

ClientInstall::ClientInstall(const QString& program)
    : m_storeFileName(m_folder.Path("machine.store"))
{
    EXPECT_TRUE(QDir().mkpath(RuntimeFolder()));
    // The XDG base directory rules want the runtime folder open to its owner only.
    QFile::setPermissions(RuntimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_program = m_folder.InstallProgram(program, "opt/bin");
}

ClientInstall::~ClientInstall()
{
    // This runs before the members are destroyed, so the clients are ended while their folder
    // still exists.
    for (const std::unique_ptr<QProcess>& process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

QString ClientInstall::BinaryFolder() const
{
    return m_folder.Path("opt/bin");
}

QString ClientInstall::IniFileName() const
{
    return BinaryFolder() + "/quillarine.ini";
}

QString ClientInstall::StoreFileName() const
{
    return m_storeFileName;
}

QString ClientInstall::RuntimeFolder() const
{
    return m_folder.Path("run");
}

void ClientInstall::WriteIni(const QByteArray& content) const
{
    m_folder.Write("opt/bin/quillarine.ini", content);
}

void ClientInstall::MakeStoreUnusable()
{
    // A file stands where the path needs a folder, so the store cannot be created, whatever rights
    // the user has.
    m_folder.Write("blocker", "");
    m_storeFileName = m_folder.Path("blocker/machine.store");
}

void ClientInstall::SetEnvironment(const QString& name, const QString& value)
{
    m_extraEnvironment.insert(name, value);
}

QProcessEnvironment ClientInstall::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The install's own two variables go in last, so SetEnvironment cannot replace them.
    environment.insert(m_extraEnvironment);
    environment.insert("XDG_RUNTIME_DIR", RuntimeFolder());
    environment.insert("QUILLARINE_MACHINE_STORE", m_storeFileName);
    return environment;
}

QProcess& ClientInstall::Start(const QStringList& arguments, QProcess::ProcessChannelMode channels)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->setProcessChannelMode(channels);
    if (m_launcher.isEmpty())
        process->start(m_program, arguments);
    else
        process->start(m_launcher.first(), m_launcher.mid(1) + QStringList{m_program} + arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    m_processes.push_back(std::move(process));
    return *m_processes.back();
}

bool ClientInstall::Run(const QStringList& arguments, const QByteArray& input, int& exitCode,
                        QByteArray& output, QByteArray* errors) const
{
    return RunIn(Environment(), arguments, input, exitCode, output, errors);
}

CommandOutput ClientInstall::RunCommand(const QStringList& arguments,
                                        RuntimeFolderSet runtimeFolder) const
{
    QProcessEnvironment environment = Environment();
    environment.remove("DISPLAY");
    if (runtimeFolder == RuntimeFolderSet::No)
        environment.remove("XDG_RUNTIME_DIR");
    // The exit code stays -1 if RunIn fails before setting it.
    CommandOutput result;
    EXPECT_TRUE(RunIn(environment, arguments, {}, result.exitCode, result.output, &result.errors))
        << "the command did not end";
    return result;
}

bool ClientInstall::RunIn(const QProcessEnvironment& environment, const QStringList& arguments,
                          const QByteArray& input, int& exitCode, QByteArray& output,
                          QByteArray* errors) const
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(m_program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    // The channel closes once the pending input is written, and the client then reads end of file
    // instead of waiting for more.
    process.closeWriteChannel();
    if (!WaitForExit(process, 30000, exitCode))
        return false;
    output = process.readAllStandardOutput();
    if (errors)
        *errors = process.readAllStandardError();
    return true;
}

bool WaitForExit(QProcess& process, int timeoutMs, int& exitCode)
{
    // waitForFinished also returns false for a process that has already ended, so the state is
    // checked first.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeoutMs))
        return false;
    // The exit code means nothing after a crash, so -1 stands for it.
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}
