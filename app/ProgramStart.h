#pragma once

#include "CurlLibrary.h"

// Takes the locale's code set for the program's 8-bit text (command line, ini files, log,
// console), from the first line on.
void UseLocaleCodeSet();

// What every program of the client does at its start and undoes at its end, the kiosk and
// the reading tool alike: it takes the locale's code set for 8-bit text, loads libcurl, so
// that the fallback HTTP client exists, and as root lets the browser go without Chromium's
// sandbox, which refuses to run there.
// Made on the main thread before the application object, and kept until after it is gone,
// so that libcurl is released at the very end, when no worker can use it any more.
class ProgramStart
{
public:
    // A program that must run without the fallback client names a library that is missing.
    explicit ProgramStart(const char* curlLibrary = CurlLibraryName);
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;
};
