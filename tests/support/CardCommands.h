#pragma once

#include "Bytes.h"

#include <QStringList>

#include <vector>

// The commands a card received, as upper-case hexadecimal with blanks.
QStringList CommandTexts(const std::vector<Bytes>& commands);

// The files that path selections among the commands chose, by their own identifier ("4031").
QStringList SelectedFiles(const QStringList& commands);
