#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Splits a text into lines at CR LF, CR or LF. Every line break ends a line, so a text that
// ends with a break has no empty last line, while an empty line between two breaks is kept:
// that empty line is where an answer's header block ends.
QByteArrayList SplitLines(const QByteArray& text);

// The text with every CR, LF and zero byte removed, so that a value from outside can never
// end a header line early and add lines of its own.
QByteArray WithoutLineBreaks(const QByteArray& text);
