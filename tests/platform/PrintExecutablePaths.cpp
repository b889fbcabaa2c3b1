// Prints what ExecutablePaths reports for this program, one line each. With "--wait" it
// first waits for a line on its input, so that a test can move the program meanwhile.
#include "ExecutablePaths.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--wait") == 0) {
        std::string line;
        std::getline(std::cin, line);
    }
    std::cout << ExecutablePaths::ExecutablePath().toStdString() << '\n'
              << ExecutablePaths::ExecutableFolder().toStdString() << '\n'
              << ExecutablePaths::IniFileName().toStdString() << std::endl;
    return 0;
}
