#pragma once

#include <QString>

class QWidget;

// Asks the user, modally, where to save a file offered under suggestedName; the dialog starts
// with that name and adds its extension to a name typed without one. Empty when the user
// cancels.
QString AskSaveFileName(QWidget* parent, const QString& suggestedName);

// The same question, in a dialog that shows only the files of folder and keeps coming back to
// it: it offers no other place, and neither makes, renames nor deletes anything. A name typed
// with a path of its own still gets through, so the caller checks the answer.
QString AskSaveFileNameIn(QWidget* parent, const QString& suggestedName, const QString& folder);
