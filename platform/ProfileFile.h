#pragma once

#include <QString>

// A Windows profile (ini) file: "[section]" lines, each followed by "key=value" lines, in the
// system's 8-bit text. Section and key names compare without letter case and the first match
// wins: the first section of a name is the only one searched, and in it the first key of a
// name. A value is trimmed of blanks and loses one pair of surrounding matching quotes
// ('...' or "..."); nothing else in it is special (no escapes, no lists, no comments).
// Lines whose first non-blank character is ';' are comments.
//
// Every call reads the file afresh; nothing is kept between calls.
class ProfileFile
{
public:
    explicit ProfileFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    // The value, or defaultValue when the file, the section or the key is missing.
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // What of the file reading passes over, for a technician: "it cannot be opened", or "lines
    // 3, 7 are neither a section, a key nor a comment" (five lines named at most). Empty for a
    // missing file and for one that reads whole.
    QString Problem() const;

    // Sets the key and leaves every other byte of the file as it was: the first matching key
    // line gets the new value, a missing key is added after the last key of its section, a
    // missing section is appended. New lines end as the file's lines do (CR LF for a new file).
    // The file is replaced atomically. False, and nothing written, when the file cannot be
    // written, or when a name or the value would not read back as it is: a line break, a key
    // with '=', a character outside the code set, a value with blanks or quotes at its ends...
    bool WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString m_fileName;
};
