/*
 * Plays the session manager's side of XSMP on a thread of its own, so that a test can ask a client
 * to save or to end its session. The constructor opens the listeners and starts the thread; there
 * Run polls the sockets, and libSM calls the callbacks from within IceProcessMessages. Save leaves
 * a request in State, Run sends it, and SaveYourselfDone counts the answer that Save waits for.
 * The mutex guards what both threads use. A test has to wait for the client first, as Save fails
 * at once without one.
 */
#include "XsmpSessionManager.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <poll.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

struct XsmpSessionManager::State
{
    QByteArray address;
    int listenerCount = 0;
    IceListenObj* listeners = nullptr;
    // Only the local transport is offered and watched.
    std::vector<IceListenObj> localListeners;
    // Used by the thread alone until the destructor has joined it, so no lock is taken for it.
    std::vector<IceConn> connections;

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    SmsConn client = nullptr;
    bool saveRequested = false;
    bool shutdown = false;
    bool shutdownCancelled = false;
    int savesDone = 0;

    template <typename Condition>
    bool WaitFor(Condition condition, std::chrono::milliseconds timeout)
    {
        // The condition is tested with the mutex held, so it may read the guarded fields but must
        // not lock again. After a timeout its last value is returned.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, condition);
    }
    void Run();
    void Accept(IceListenObj listener);
    void Process(IceConn connection);
};

namespace {

using State = XsmpSessionManager::State;

State& Of(SmPointer managerData)
{
    return *static_cast<State*>(managerData);
}

Status RegisterClient(SmsConn connection, SmPointer managerData, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(connection);
    // The id's form only matters to a manager that restores sessions.
    static char fallbackId[] = "1quillarine-test-client";
    SmsRegisterClientReply(connection, id ? id : fallbackId);
    std::free(id);
    State& state = Of(managerData);
    {
        std::lock_guard lock(state.mutex);
        state.client = connection;
    }
    state.changed.notify_all();
    return 1;
}

void InteractRequest(SmsConn connection, SmPointer, int)
{
    // Permission is given at once, without queueing clients. A client that wants to refuse the
    // logout needs it first, as its refusal comes with InteractDone.
    SmsInteract(connection);
}

void InteractDone(SmsConn, SmPointer managerData, Bool cancelShutdown)
{
    State& state = Of(managerData);
    std::lock_guard lock(state.mutex);
    // A refusal stands until the next Save resets it. Nobody is notified here, as Logout reads the
    // flag only after the save has been counted.
    state.shutdownCancelled = state.shutdownCancelled || cancelShutdown;
}

// A client's own wish for a save goes unanswered; saves begin only with Save.
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}

void SaveYourselfDone(SmsConn connection, SmPointer managerData, Bool)
{
    State& state = Of(managerData);
    {
        std::lock_guard lock(state.mutex);
        // A logout that the client did not refuse gets neither message below, and Logout then
        // returns false.
        ++state.savesDone;
        // A refused logout is called off; a checkpoint is over.
        if (state.shutdownCancelled)
            SmsShutdownCancelled(connection);
        else if (!state.shutdown)
            SmsSaveComplete(connection);
    }
    state.changed.notify_all();
}

void CloseConnection(SmsConn connection, SmPointer managerData, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    State& state = Of(managerData);
    {
        std::lock_guard lock(state.mutex);
        if (state.client == connection)
            state.client = nullptr;
    }
    SmsCleanUp(connection);
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    // libSM hands over the array and its properties, so both are freed here. Nothing is kept,
    // which is why GetProperties answers with none.
    for (int index = 0; index < count; ++index)
        SmFreeProperty(properties[index]);
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int index = 0; index < count; ++index)
        std::free(names[index]);
    std::free(names);
}

void GetProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
}

// libSM calls this for a new client. The callbacks get the State as their manager data; one added
// here also needs its bit in the mask, and a return of 0 would turn the client away.
Status NewClient(SmsConn, SmPointer managerData, unsigned long* mask, SmsCallbacks* callbacks,
                 char**)
{
    *callbacks = {};
    callbacks->register_client = {RegisterClient, managerData};
    callbacks->interact_request = {InteractRequest, managerData};
    callbacks->interact_done = {InteractDone, managerData};
    callbacks->save_yourself_request = {SaveYourselfRequest, managerData};
    callbacks->save_yourself_phase2_request = {SaveYourselfPhase2Request, managerData};
    callbacks->save_yourself_done = {SaveYourselfDone, managerData};
    callbacks->close_connection = {CloseConnection, managerData};
    callbacks->set_properties = {SetProperties, managerData};
    callbacks->delete_properties = {DeleteProperties, managerData};
    callbacks->get_properties = {GetProperties, managerData};
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

// The test's clients run as the test's own user on this machine: no cookie is needed.
Bool AcceptAnyHost(char*)
{
    return True;
}

// ICE's default handler ends the process when a client goes away.
void IgnoreIoError(IceConn) {}

} // namespace

void State::Run()
{
    for (;;) {
        {
            // The lock ends before the sockets are served, as the callbacks take the same mutex
            // and it is not recursive.
            std::lock_guard lock(mutex);
            if (stop)
                return;
            // A request stays pending while no client is registered, and is cleared here so that
            // it goes out once.
            if (saveRequested && client) {
                saveRequested = false;
                SmsSaveYourself(client, SmSaveBoth, shutdown ? True : False, SmInteractStyleAny,
                                False);
            }
        }
        std::vector<pollfd> watched;
        for (IceListenObj listener : localListeners)
            watched.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        for (IceConn connection : connections)
            watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        // Nothing wakes poll when another thread sets stop or saveRequested, so the 50 ms limit
        // how long either goes unseen while the sockets are quiet.
        if (poll(watched.data(), watched.size(), 50) <= 0)
            continue;
        for (std::size_t index = 0; index < watched.size(); ++index) {
            if (!(watched[index].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // The listeners come first in watched and the connections after them: with 1 listener,
            // index 0 is that listener and index 2 is connections[1].
            if (index < localListeners.size())
                Accept(localListeners[index]);
            else
                Process(connections[index - localListeners.size()]);
        }
    }
}

void State::Accept(IceListenObj listener)
{
    IceAcceptStatus status = IceAcceptFailure;
    // The handshake is still to come: it runs through Process as the client's messages arrive.
    if (IceConn connection = IceAcceptConnection(listener, &status))
        connections.push_back(connection);
}

void State::Process(IceConn connection)
{
    if (IceProcessMessages(connection, nullptr, nullptr) != IceProcessMessagesIOError)
        return;
    // The peer is gone, so there is nobody left to negotiate the shutdown with.
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
    std::erase(connections, connection);
    std::lock_guard lock(mutex);
    client = nullptr;
}

XsmpSessionManager::XsmpSessionManager()
    : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    char error[256] = {};
    // The handler holds for the whole process and has to be in place before a client can go away.
    IceSetIOErrorHandler(IgnoreIoError);
    // On failure the address stays empty and no thread is started; a test notices this through
    // Address().
    if (!SmsInitialize("quillarine-test", "1", NewClient, &state, AcceptAnyHost, sizeof error,
                       error) ||
        !IceListenForConnections(&state.listenerCount, &state.listeners, sizeof error, error))
        return;
    for (int index = 0; index < state.listenerCount; ++index) {
        IceListenObj listener = state.listeners[index];
        char* name = IceGetListenConnectionString(listener);
        if (name && std::strncmp(name, "local/", 6) == 0) {
            IceSetHostBasedAuthProc(listener, AcceptAnyHost);
            state.localListeners.push_back(listener);
        }
        std::free(name);
    }
    if (state.localListeners.empty())
        return;
    char* address = IceComposeNetworkIdList(static_cast<int>(state.localListeners.size()),
                                            state.localListeners.data());
    // Written before the thread starts and not changed afterwards, so Address() reads it without
    // the lock.
    state.address = address;
    std::free(address);
    m_thread = std::thread([&state] { state.Run(); });
}

XsmpSessionManager::~XsmpSessionManager()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    // The thread has to end before its connections are closed below. It was never started if the
    // constructor returned early, hence the check.
    if (m_thread.joinable())
        m_thread.join();
    for (IceConn connection : m_state->connections) {
        IceSetShutdownNegotiation(connection, False);
        IceCloseConnection(connection);
    }
    if (m_state->listeners)
        IceFreeListenObjs(m_state->listenerCount, m_state->listeners);
}

QByteArray XsmpSessionManager::Address() const
{
    return m_state->address;
}

bool XsmpSessionManager::WaitForClient(std::chrono::milliseconds timeout)
{
    return m_state->WaitFor([this] { return m_state->client != nullptr; }, timeout);
}

bool XsmpSessionManager::Checkpoint(std::chrono::milliseconds timeout)
{
    return Save(false, timeout);
}

// Gives no value when no client is registered or the save does not end in time, true when the
// client refused the logout and false when it did not.
std::optional<bool> XsmpSessionManager::Logout(std::chrono::milliseconds timeout)
{
    if (!Save(true, timeout))
        return std::nullopt;
    std::lock_guard lock(m_state->mutex);
    return m_state->shutdownCancelled;
}

bool XsmpSessionManager::Save(bool shutdown, std::chrono::milliseconds timeout)
{
    int before = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->client)
            return false;
        // Saves counted earlier must not end the wait: with 1 done before, it lasts until
        // savesDone reaches 2.
        before = m_state->savesDone;
        // Set under the same lock as the two flags below, so that Run cannot send the request with
        // the shutdown value of an earlier save.
        m_state->saveRequested = true;
        m_state->shutdown = shutdown;
        m_state->shutdownCancelled = false;
    }
    return m_state->WaitFor([this, before] { return m_state->savesDone > before; }, timeout);
}
