#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// Replaces the file's content as one step: the content goes to a temporary file in the same
// folder, which is then renamed over the file, so a reader or a crash sees either the old
// or the new content, never a part. False when any step fails; the old content then stays.
//
// The new file has the mode of the file it replaces, or the umask's for a first one; with a mode
// given, that mode whatever the umask and the old file's.
bool WriteFileAtomically(const QString& fileName, const QByteArray& content,
                         std::optional<mode_t> mode = std::nullopt);
