#include "CardNetwork.h"

#include "ThreadHandOver.h"

#include <QMetaObject>

CardNetwork::CardNetwork()
{
    m_thread.setObjectName(QStringLiteral("card network"));
    m_context.moveToThread(&m_thread);
}

// The last call moves the context back, so that it is destroyed with this object on the
// thread that owns it; the thread's event loop ends with that call.
CardNetwork::~CardNetwork()
{
    if (!m_thread.isRunning())
        return;
    QThread* const owner = QThread::currentThread();
    Post([this, owner] {
        m_context.moveToThread(owner);
        m_thread.quit();
    });
    m_thread.wait();
}

void CardNetwork::Post(std::function<void()> call)
{
    if (!m_thread.isRunning())
        m_thread.start();
    QMetaObject::invokeMethod(&m_context, ThreadHandOver<std::function<void()>>(std::move(call)),
                              Qt::QueuedConnection);
}
