#pragma once

#include <QString>

class QWidget;

// Asks the user, modally, where to save a file offered under suggestedName; the dialog starts
// with that name and adds its extension to a name typed without one. Empty when the user
// cancels.
QString AskSaveFileName(QWidget* parent, const QString& suggestedName);
