#pragma once

#include <QString>

// Copies a program of the client to copy, beside an ini file whose CaBundle names caFile, as a
// kiosk's installation names its service's CA. False, said on stderr, when it cannot.
bool InstallTrustingCa(const QString& program, const QString& copy, const QString& caFile);
