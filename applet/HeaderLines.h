#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Splits a text into lines at CR LF, CR or LF. Every line break ends a line, so a text that
// ends with a break has no empty last line, while an empty line between two breaks is kept:
// that empty line is where an answer's header block ends.
QByteArrayList SplitLines(const QByteArray& text);

// An answer's header line as the fallback client keeps it: its first ": " made "=", so that
// the name ends at the first "=" and the value, whatever it holds, follows whole.
QByteArray NameValueLine(QByteArray line);

// The header list that the primary client makes of an answer's header block: every ": " made
// "=", a value's own ones too, and the text split into lines (SplitLines).
QByteArrayList HeaderList(const QByteArray& block);

// The text with every CR, LF and zero byte removed, so that a value from outside can never
// end a header line early and add lines of its own.
QByteArray WithoutLineBreaks(const QByteArray& text);
