#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <ostream>

// Lets GoogleTest show Qt's texts, bytes and rectangles, and lists of them, readably when an
// expectation fails.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);
void PrintTo(const QRect& rectangle, std::ostream* out);
// For the messages streamed after an expectation.
std::ostream& operator<<(std::ostream& out, const QRect& rectangle);
