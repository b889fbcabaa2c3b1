/*
 * Gates the browser's debugging by start mode and one installation setting, and strips its
 * switches from the process. DropRemoteDebugging asks DeveloperToolsAllowed first and, given
 * leave, touches neither argv nor the environment. Otherwise it goes through one variable, argv
 * and the Chromium flags in turn, gathering in one flag whether anything went.
 */
#include "DeveloperTools.h"

#include "ClassDebug.h"
#include "CommandLine.h"
#include "FullScreenSetting.h"
#include "InstallationSettings.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

#include <algorithm>

namespace {

bool IsRemoteDebugging(QByteArrayView argument)
{
    return argument.startsWith("--remote-debugging");
}

// Takes the remote debugging arguments out of argv; whether there were any.
bool DropFromArguments(int& argc, char** argv)
{
    // The search starts after the program name, and the kept arguments close up in order: of three
    // with the second removed, argc becomes 2 and argv[2] the closing null.
    char** const end = std::remove_if(
        argv + 1, argv + argc, [](const char* argument) { return IsRemoteDebugging(argument); });
    const bool dropped = end != argv + argc;
    argc = static_cast<int>(end - argv);
    argv[argc] = nullptr;
    return dropped;
}

bool DropFromChromiumFlags()
{
    // An unset variable leaves no flag to drop, so the sizes agree below and it stays unset.
    const QByteArrayList flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    QByteArrayList kept;
    std::copy_if(flags.begin(), flags.end(), std::back_inserter(kept),
                 [](const QByteArray& flag) { return !IsRemoteDebugging(flag); });
    if (kept.size() == flags.size())
        return false;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(' '));
    return true;
}

} // namespace

bool DeveloperToolsAllowed(bool connectMode)
{
    if (!connectMode)
        return true;
    const std::optional<qlonglong> value =
        ReadSettingInteger(InstallationSettings::KioskDeveloperTools());
    return value && *value != 0;
}

void DropRemoteDebugging(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (DeveloperToolsAllowed(ReadCommandLine(arguments).IsConnectMode()))
        return;
    bool dropped = qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING");
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    // The call stands left of ||, so an earlier hit cannot skip it.
    dropped = DropFromArguments(argc, argv) || dropped;
    dropped = DropFromChromiumFlags() || dropped;
    if (dropped)
        DebugLog(QStringLiteral("Remote debugging is not allowed in the kiosk: the installation's "
                                "KioskDeveloperTools is off"));
}
