#pragma once

#include <QByteArray>
#include <QString>

// The system's 8-bit text: the code set of the current locale (LC_CTYPE), the way the
// client's ini files, log file, status bar and HTTP header lines carry text.
// The C and POSIX locales count as UTF-8, as they do for Qt itself.

// Characters the code set cannot hold become '?'.
QByteArray ToAnsi(const QString& text);

// Byte sequences that are not valid in the code set become U+FFFD.
QString FromAnsi(const QByteArray& text);
