/*
 * Checks that one holder at a time can claim the lock in a folder, and that a message sent through
 * the channel of that folder reaches its listener. The listener works in the test's own thread and
 * needs its event loop, so messages are sent from a second thread while Delivered() keeps the loop
 * turning. A test therefore listens and attaches its spy before it builds a Sender, and looks at
 * the spy only after Delivered().
 */
#include "SingleInstanceChannel.h"
#include "SingleInstanceLock.h"
#include "TestFolder.h"

#include "QtPrinters.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

TEST(SingleInstanceLock, IsHeldByOneHolderAtATime)
{
    TestFolder folder;
    // Held by pointer so that reset() can release the lock in the middle of the test; its
    // destruction must also remove the file.
    auto first = std::make_unique<SingleInstanceLock>(folder.Path());
    ASSERT_TRUE(first->Claim());
    EXPECT_TRUE(QFile::exists(folder.Path("QuillarineClient.lock")));
    // The holder is alive (it is this very process), so its lock is not stale.
    EXPECT_FALSE(SingleInstanceLock(folder.Path()).Claim());
    first.reset();
    EXPECT_FALSE(QFile::exists(folder.Path("QuillarineClient.lock")));
    EXPECT_TRUE(SingleInstanceLock(folder.Path()).Claim());
}

TEST(SingleInstanceLock, CannotBeHadWhereNoFileCanBeMade)
{
    TestFolder folder;
    folder.Write("blocker", "");
    EXPECT_FALSE(SingleInstanceLock(folder.Path("blocker")).Claim());
}

// Sends from a thread of its own, since the sender waits for the listener in this thread.
class Sender
{
public:
    // The thread writes into this object, so Delivered() has to be called before the object goes:
    // destroying a running QThread ends the program.
    Sender(const QString& folder, const QByteArray& message)
        : m_thread(QThread::create([this, folder, message] {
            m_delivered = SingleInstanceChannel(folder).Send(message);
        }))
    {
        m_thread->start();
    }
    // Runs this thread's event loop until the sender is done.
    bool Delivered()
    {
        // A plain wait() would block the listener that the sender is waiting for. Short waits of
        // 10 ms alternate with event handling instead, and the result is read only once the thread
        // has ended.
        while (!m_thread->wait(10))
            QCoreApplication::processEvents();
        return m_delivered;
    }

private:
    std::atomic<bool> m_delivered = false;
    std::unique_ptr<QThread> m_thread;
};

TEST(SingleInstanceChannel, DeliversAMessageAndWaitsUntilItIsHandled)
{
    TestFolder folder;
    SingleInstanceChannel listener(folder.Path());
    ASSERT_TRUE(listener.Listen());
    QSignalSpy received(&listener, &SingleInstanceChannel::MessageReceived);

    Sender sender(folder.Path(), "QuillarineRestore");
    EXPECT_TRUE(sender.Delivered());
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toByteArray(), "QuillarineRestore");
}

TEST(SingleInstanceChannel, SendingWithoutAListenerFails)
{
    TestFolder folder;
    EXPECT_FALSE(SingleInstanceChannel(folder.Path()).Send("QuillarineRestore"));
}

TEST(SingleInstanceChannel, ListensOverASocketFileLeftBehind)
{
    TestFolder folder;
    // A Unix socket cannot be bound to a path that already exists, so Listen() has to clear this
    // file away first.
    folder.Write("QuillarineClient", "left behind by a crash");
    SingleInstanceChannel listener(folder.Path());
    ASSERT_TRUE(listener.Listen());
    QSignalSpy received(&listener, &SingleInstanceChannel::MessageReceived);
    Sender sender(folder.Path(), "QuillarineRestore");
    EXPECT_TRUE(sender.Delivered());
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstanceChannel, DropsAnOversizedMessageUnread)
{
    TestFolder folder;
    SingleInstanceChannel listener(folder.Path());
    ASSERT_TRUE(listener.Listen());
    QSignalSpy received(&listener, &SingleInstanceChannel::MessageReceived);

    Sender sender(folder.Path(), QByteArray(4096, 'x'));
    // The sender must learn of the refusal, and no signal may be emitted.
    EXPECT_FALSE(sender.Delivered());
    EXPECT_EQ(received.count(), 0);
    // The listener still serves the next caller.
    Sender next(folder.Path(), "QuillarineRestore");
    EXPECT_TRUE(next.Delivered());
    EXPECT_EQ(received.count(), 1);
}

} // namespace
