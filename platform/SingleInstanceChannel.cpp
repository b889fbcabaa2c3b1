/*
 * Passes one-line messages between instances over a local socket, with an empty line as the
 * answer. Send blocks on its own socket without an event loop, while the listening side works
 * through signals: Accept wires each connection to Receive, which emits the message, answers and
 * closes.
 */
#include "SingleInstanceChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// A message is one line; anything longer than this is no message of ours.
constexpr qsizetype MaxMessageSize = 256;
// Applies to each single wait in Send, not to the call as a whole.
constexpr int AnswerTimeoutMs = 5000;
const QByteArray Handled = QByteArrayLiteral("\n");

} // namespace

SingleInstanceChannel::SingleInstanceChannel(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_socketPath(QDir(folder).filePath(QStringLiteral("QuillarineClient")))
{}

SingleInstanceChannel::~SingleInstanceChannel() = default;

bool SingleInstanceChannel::Listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        // Must be set before listen, which creates the socket with these access rights.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::Accept);
    }
    // Only the lock's holder gets here, so a socket file that is there belongs to no one.
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

bool SingleInstanceChannel::Send(const QByteArray& message) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(AnswerTimeoutMs))
        return false;
    socket.write(message + '\n');
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    // The answer's line may arrive in pieces. An aborted connection ends the wait early and gives
    // false.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(AnswerTimeoutMs))
            return false;
    }
    return socket.readLine() == Handled;
}

void SingleInstanceChannel::Accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Receive(socket); });
    }
}

void SingleInstanceChannel::Receive(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        // Without a line end yet, up to 256 bytes may wait for more; the 257th ends the
        // connection.
        if (socket->bytesAvailable() > MaxMessageSize)
            socket->abort();
        return;
    }
    // Room for 256 bytes and the line end. A longer line is cut before its '\n' and rejected
    // below.
    QByteArray message = socket->readLine(MaxMessageSize + 1);
    if (!message.endsWith('\n')) {
        socket->abort();
        return;
    }
    message.chop(1);
    emit MessageReceived(message);
    // Written after the emit, so directly connected slots have finished when the sender gets its
    // answer.
    socket->write(Handled);
    socket->disconnectFromServer();
}
