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

ProgramStart::ProgramStart(const char* curlLibrary)
{
    // The code page of 8-bit text is the locale's from the first log line on, not only once
    // the application object has taken the locale.
    std::setlocale(LC_ALL, "");
    DisableChromiumSandboxWhenRoot();
    LoadCurl(curlLibrary);
}

ProgramStart::~ProgramStart()
{
    UnloadCurl();
}
