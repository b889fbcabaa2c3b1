#pragma once

#include <QObject>
#include <QThread>

#include <functional>

// The thread where the network managers of one card's requests live, running Qt's events
// while the card's worker reads the card: a connection opened ahead goes through its handshake
// there, the check of the server against the installation's authorities included, without
// waiting for the worker. Started at the first call, ended with the object, after the calls
// posted before.
class CardNetwork
{
public:
    CardNetwork();
    ~CardNetwork();
    CardNetwork(const CardNetwork&) = delete;
    CardNetwork& operator=(const CardNetwork&) = delete;

    // Has the call run on the thread, in the order posted; returns at once.
    void Post(std::function<void()> call);

private:
    QThread m_thread;
    // Lives on the thread: the calls are queued to it.
    QObject m_context;
};
