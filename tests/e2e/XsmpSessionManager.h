#pragma once

#include <QByteArray>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// A session manager of the X session management protocol (XSMP), the test's own: it listens on
// a local ICE socket, takes the registration of a client started with Address() as its
// SESSION_MANAGER, and asks it to save itself as a desktop's session manager does at a
// checkpoint. It runs on a thread of its own, since a client's start waits for its answers.
class XsmpSessionManager
{
public:
    XsmpSessionManager();
    ~XsmpSessionManager();
    XsmpSessionManager(const XsmpSessionManager&) = delete;
    XsmpSessionManager& operator=(const XsmpSessionManager&) = delete;

    // The SESSION_MANAGER value that leads a client here; empty when it could not listen.
    QByteArray Address() const;
    bool WaitForClient(std::chrono::milliseconds timeout);
    // Sends the registered client a save-yourself of both kinds without shutdown, interaction
    // allowed; true when the client reported the save done in time.
    bool Checkpoint(std::chrono::milliseconds timeout);
    // The same as the session's end: whether the client cancelled the shutdown, nothing when
    // it did not report the save done in time.
    std::optional<bool> Logout(std::chrono::milliseconds timeout);

    struct State;

private:
    bool Save(bool shutdown, std::chrono::milliseconds timeout);

    std::unique_ptr<State> m_state;
    std::thread m_thread;
};
