#include "ProgramStart.h"

#include <QByteArray>

#include <clocale>

#include <unistd.h>

namespace {

// Read by Qt WebEngine when it starts Chromium, so it must be set before the application
// object; a program without a browser never reads it.
void DisableChromiumSandboxWhenRoot()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

void UseLocaleCodeSet()
{
    std::setlocale(LC_ALL, "");
}

ProgramStart::ProgramStart(const char* curlLibrary)
{
    UseLocaleCodeSet();
    DisableChromiumSandboxWhenRoot();
    LoadCurl(curlLibrary);
}

ProgramStart::~ProgramStart()
{
    UnloadCurl();
}
