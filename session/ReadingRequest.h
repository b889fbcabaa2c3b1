#pragma once

#include <QString>

// What the page's readEID call asked for, as the controller hands it to its worker.
struct ReadingRequest
{
    // The browser's main-frame address at the call: the base of relative addresses.
    QString pageAddress;
    QString postProcessAddress;
    QString serviceAddress;
    // The page's function that receives the status codes.
    QString statusFunction;
    // Sent as the user agent of the applet's requests.
    QString navigatorText;
    // Kept as the page gave it; nothing reads it.
    QString debugText;
};
