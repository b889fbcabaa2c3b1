#pragma once

#include <QByteArray>
#include <QString>

// Secrets (the PIN, the exit passphrase) are overwritten with zeros once used, so that no copy
// of our own outlives its use. Text shared with another owner cannot be overwritten without
// changing that owner's copy too; it is only let go. buffer names the copy to the wipe watch.

// Overwrites the text's characters where this string alone owns them, then leaves it empty.
void WipeText(QString& text, const char* buffer);
// The same for bytes.
void WipeBytes(QByteArray& bytes, const char* buffer);
