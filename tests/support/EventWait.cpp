/*
 * Polls a condition until a deadline, with or without running the UI thread's events between
 * checks. The condition is tested before the deadline, so one that already holds succeeds even
 * with no time left.
 */
#include "EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void RunEventsFor(std::chrono::milliseconds time)
{
    // A condition that never holds uses up the whole time.
    WaitUntil([] { return false; }, time);
}

bool WaitWithoutEvents(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}
