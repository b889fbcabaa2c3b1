#include "TerminalIdCommand.h"

#include "CodePage.h"
#include "ExecutablePaths.h"
#include "MachineStore.h"
#include "ProfileFile.h"
#include "TerminalId.h"

#include <iostream>

int RunTerminalIdCommand()
{
    MachineStore store;
    ProfileFile iniFile(ExecutablePaths::IniFileName());
    const std::optional<QString> terminalId = ObtainTerminalId(store, iniFile);
    if (const QString notice = StoreProblemNotice(store); !notice.isEmpty())
        std::cerr << ToAnsi(notice).constData() << std::endl;
    if (!terminalId) {
        std::cerr << NoTerminalIdText << std::endl;
        return NoTerminalIdExitCode;
    }
    std::cout << ToAnsi(*terminalId).constData() << std::endl;
    return 0;
}
