#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file's content as one step: the content goes to a temporary file in the same
// folder, which is then renamed over the file, so a reader or a crash sees either the old
// or the new content, never a part. False when any step fails; the old content then stays.
bool WriteFileAtomically(const QString& fileName, const QByteArray& content);
