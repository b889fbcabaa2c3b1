#pragma once

#include <QString>

// The client's running debug log: one text file per calendar month in the installation's log
// folder (DebugLogEnvironment::Folder).
// Safe to call from any thread; writing it never fails visibly.

// Writes the message as one line of the current month's log, unless it is exactly the
// message of the previous call. Its ends are trimmed of blanks and controls; a control, line
// separator or paragraph separator inside it is written as an escape (CR as \r, LF as \n, any
// other as \x and its code in hexadecimal, at least two digits: \x1B, \x2028), so the entry
// stays on its line. A new log file is for its owner and group only, who may both
// write it. Every failure is swallowed. Gives the size in bytes of the line it wrote, 0 when it
// wrote none.
qsizetype DebugLog(const QString& message);

// Full path of the current month's log file. Deletes the file of two months back, so a
// month's log lives on through the month that follows it.
QString GetLogFileName();

// The message of the most recent DebugLog call as it was passed, untrimmed; empty at start.
QString LastLogMessage();
