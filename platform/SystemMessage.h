#pragma once

#include <QString>

// The system's own text for a failure code: the PC/SC library's text for the SCARD_* codes
// (0x801000xx), the C library's text for an errno value otherwise. Trailing blanks, line
// breaks and full stops are removed; empty when the system has no text for the code.
QString SystemMessageText(quint32 code);

// The code as exactly 8 upper-case hexadecimal digits ("8010000B"), as log lines show it.
QString HexCode(quint32 code);
