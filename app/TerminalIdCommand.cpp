#include "TerminalIdCommand.h"

#include "CodePage.h"
#include "ExecutablePaths.h"
#include "MachineStore.h"
#include "ProfileFile.h"
#include "TerminalId.h"

#include <clocale>
#include <iostream>

int RunTerminalIdCommand()
{
    // The ini file's 8-bit text in the locale's code set, as the start reads it.
    std::setlocale(LC_ALL, "");
    MachineStore store;
    ProfileFile iniFile(ExecutablePaths::IniFileName());
    const std::optional<QString> terminalId = ObtainTerminalId(store, iniFile);
    if (const QString notice = StoreProblemNotice(store); !notice.isEmpty())
        std::cerr << ToAnsi(notice).constData() << std::endl;
    if (!terminalId) {
        std::cerr << NoTerminalIdText << std::endl;
        return 1;
    }
    std::cout << ToAnsi(*terminalId).constData() << std::endl;
    return 0;
}
