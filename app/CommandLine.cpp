/*
 * Starts from the defaults in CommandLine and overwrites them by position, so a missing argument
 * leaves its default.
 */
#include "CommandLine.h"

CommandLine ReadCommandLine(const QStringList& arguments)
{
    CommandLine commandLine;
    if (arguments.size() > 1 && arguments.at(1) == QStringLiteral("connect"))
        commandLine.Mode = arguments.at(1);
    if (arguments.size() > 2)
        commandLine.Environment = arguments.at(2);
    return commandLine;
}
