#pragma once

#include "ClassApplet.h"

#include <QString>

#include <string>

class TestService;

// Where a client's service points it with a 307, and what it must do. The service answers
// every request with a redirection to a second origin over TLS or to a plain one; only an
// allowed origin over TLS gets the request again, as its own: with its own Host line, and
// offering no TLS session of the service's.
struct RedirectionTargets
{
    TestService& service;
    QString serviceUrl;
    TestService& otherTls; // trusted, at another origin than the service
    QString otherTlsUrl;
    std::string otherTlsHost; // the value of its Host line
    TestService& plain;
    QString plainUrl;
};

// Sends a hello through each case and checks who received it, what the
// client read and the log line that names the refused redirection. client is the name the
// log line gives.
void ExpectRedirectionsFollowedOnlyWhereAllowed(TApplet& applet, const RedirectionTargets& targets,
                                                const QString& client);
