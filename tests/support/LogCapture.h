#pragma once

#include <QStringList>
#include <QTemporaryDir>

// Points the debug log at a folder of its own for the length of a test, and reads back the
// messages written meanwhile.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages in the order written, without the log's date, time and ids.
    QStringList Messages() const;

private:
    QTemporaryDir m_folder;
};
