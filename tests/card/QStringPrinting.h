#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest show texts, and lists of them, readably when an expectation fails.
void PrintTo(const QString& text, std::ostream* out);
