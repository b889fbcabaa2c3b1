#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

// A test's own debug log, in a folder of its own and on the test's clock, now. Its first
// message is written even when it is an earlier test's last one. The log's own folder and
// clock are back once it is gone.
class TestDebugLog
{
public:
    explicit TestDebugLog(const QDateTime& start);
    ~TestDebugLog();
    TestDebugLog(const TestDebugLog&) = delete;
    TestDebugLog& operator=(const TestDebugLog&) = delete;

    // The messages written, in their order.
    QStringList Messages() const;

    QDateTime now;

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_scratch;
};
