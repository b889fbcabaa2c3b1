#pragma once

#include <QByteArray>
#include <QString>

// Removes leading and trailing blanks and control characters (every code up to 0x20), the
// trimming the client applies to log messages, cookies, card ATRs and answer bodies.
// QString::trimmed is not enough: it keeps control characters such as 0x01 or 0x1B.
QString TrimControls(const QString& text);
QByteArray TrimControls(const QByteArray& text);
