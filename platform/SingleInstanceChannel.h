#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The way a later start reaches the running client: a local socket "QuillarineClient" in the
// session's runtime folder. The first instance listens on it; a later one sends a short message
// and waits until the first instance has handled it. Needs an application object.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstanceChannel(const QString& folder, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // First instance: replaces a socket left behind by a crashed instance and listens.
    bool Listen();

    // Later instance: delivers the message and waits, a few seconds at most, until the first
    // instance has handled it. False when nobody listens or no answer came.
    bool Send(const QByteArray& message) const;

signals:
    // A message of a later instance, already received whole.
    void MessageReceived(const QByteArray& message);

private:
    void Accept();
    void Receive(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
