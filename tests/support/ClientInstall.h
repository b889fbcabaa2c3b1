#pragma once

#include "TestFolder.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What one command of the client gave: its exit code (-1 when it did not end normally or in
// time) and what it wrote on standard output and standard error.
struct CommandOutput
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Whether a command runs with the user's runtime folder, where the single-instance guard lies,
// or, as from a console without a session, with none.
enum class RuntimeFolderSet { Yes, No };

// An installation of the real client in a test folder of its own:
//   <folder>/opt/bin/quillarine       a copy of the program, with its ini file and log
//   <folder>/machine.store            its machine store
//   <folder>/run                      its user runtime folder
// The programs it starts run on the test's X display and end with it.
class ClientInstall
{
public:
    // program: the client's executable, to copy.
    explicit ClientInstall(const QString& program);
    ~ClientInstall();

    QString BinaryFolder() const;
    QString IniFileName() const;
    QString StoreFileName() const;
    QString RuntimeFolder() const;
    const TestFolder& Folder() const { return m_folder; }

    void WriteIni(const QByteArray& content) const;
    // Points the machine store where it cannot be made.
    void MakeStoreUnusable();
    // A variable of the environment the programs started from now on run with.
    void SetEnvironment(const QString& name, const QString& value);
    // The command that the clients started from now on run through: its program and arguments,
    // followed by the client's path and arguments. It must end by executing the client, so that
    // the process started is the client's.
    void SetLauncher(const QStringList& launcher) { m_launcher = launcher; }

    // Starts the client with the arguments and gives the running process, whose output goes
    // where the channel mode says (the test's own by default).
    QProcess& Start(const QStringList& arguments = {},
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);
    // Runs the client to its end with the input; false when it did not end in time. Its
    // standard error is kept in errors when given.
    bool Run(const QStringList& arguments, const QByteArray& input, int& exitCode,
             QByteArray& output, QByteArray* errors = nullptr) const;
    // Runs a command of the client to its end as a technician's console would, without a
    // display and without input.
    CommandOutput RunCommand(const QStringList& arguments,
                             RuntimeFolderSet runtimeFolder = RuntimeFolderSet::Yes) const;

private:
    QProcessEnvironment Environment() const;
    bool RunIn(const QProcessEnvironment& environment, const QStringList& arguments,
               const QByteArray& input, int& exitCode, QByteArray& output,
               QByteArray* errors) const;

    TestFolder m_folder;
    QString m_program;
    QString m_storeFileName;
    // Over the test's own environment as it is when a program starts.
    QProcessEnvironment m_extraEnvironment;
    QStringList m_launcher;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Waits for the process to end; false when it still runs after the time.
bool WaitForExit(QProcess& process, int timeoutMs, int& exitCode);
