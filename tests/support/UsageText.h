#pragma once

#include <QSet>
#include <QString>

// Every long option ("--name") that a program's usage text names, wherever it stands, so that
// a test can hold the usage to the options the program takes.
QSet<QString> NamedOptions(const QString& usage);
