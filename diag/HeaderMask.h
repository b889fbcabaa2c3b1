#pragma once

#include <QString>

// Header lines as the debug log may show them: the value of a line that carries a session or
// a login (Cookie, Set-Cookie, Authorization, Proxy-Authorization) gives way to its length.
// The lines are "Name: value" or "Name=value", as the applet keeps them, each ended by CR LF,
// LF or CR; a line that begins with a blank continues the one before it, and is masked with it.
QString MaskCredentialHeaders(const QString& headerLines);
