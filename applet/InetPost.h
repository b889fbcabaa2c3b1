#pragma once

#include "Transport.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class AppletController;

// The TLS session of a request, which the next request to the same host and port offers the
// service again: the requests of one reading follow each other within moments, and a resumed
// session spares both sides the certificates' exchange and checks. No other server is offered
// it.
struct TlsSession
{
    QString host;
    int port = 443;
    QByteArray ticket;
};

class CardNetwork;
class NetworkManagers;

// What the requests of one card share. Each request goes over a connection of its own, through
// a network manager of its own; the managers live on a thread of the card's own (CardNetwork),
// and the caller's thread only waits there for each answer.
class CardRequests
{
public:
    CardRequests();
    CardRequests(CardRequests&&) noexcept;
    // Ends the managers, each waiting for its network thread, and then the card's thread; their
    // connections close.
    ~CardRequests();

    // The session of the card's last request.
    TlsSession tlsSession;

    CardNetwork& Network();
    // To be used on the card's network thread only.
    NetworkManagers& Managers() { return *m_managers; }

private:
    std::unique_ptr<NetworkManagers> m_managers;
    std::unique_ptr<CardNetwork> m_network;
};

// The primary HTTP client: one HTTPS POST of the request URL's path to its host (SplitUrl) on
// port 443, over HTTP/1.1, with TLS verified against the system's CA store plus the
// installation's CaBundle file. Blocks the calling thread until the answer is in, at most 60
// seconds, or until a stop is asked of that thread (QThread::requestInterruption): the request
// is then abandoned at once, and nothing is returned.
// Qt's TLS backend is made ready when the program's application object is made.
//
// The header block goes out in this order: Host, User-Agent, the fixed Accept,
// Accept-Language, Accept-Charset, Keep-Alive and Connection lines, Cookie (also when empty),
// then the extra header lines and Content-Type; Qt adds its own Content-Length and
// Accept-Encoding after them. CR, LF and zero bytes inside the values are dropped.
//
// The Host line is the host connected to, in ASCII. A redirection is followed only where
// RedirectPolicy allows it; a refused one ends the exchange (logged), its answer without body.
// A followed redirection is the target's own request: its Host line names the target (with its
// port, unless 443), and it offers no TLS session of another host or port. It carries the same
// header lines and, after a 307 or 308, the same body; after a 301, 302, 303 or 305 it asks
// with GET, without body. After 50 followed redirections, another one is a failure.
//
// The request goes over the connection opened ahead to its host (InetConnectAhead) when there
// is one, else over a new one. It resumes the card's TLS session when that was had with the
// same host, and that session becomes the answer's.
//
// The proxy is the system's, unless the controller has a proxy login: then it is the
// installation's ProxyHost on port 80 with the controller's login and password.
//
// Returns nothing when no answer came (the failure is logged). An answer of any status counts:
// its status, its header block as name=value lines (the status line first) as long as that
// block as received fits in 10240 bytes, and its body up to its first zero byte.
std::optional<TransportAnswer> InetPost(const AppletController& controller,
                                        const TransportRequest& request, CardRequests& card);

// Opens a connection to host on port 443 for the card's next request there, over the same
// proxy, with the same checks of the server: the connection and the TLS handshake go on in
// the background while the caller reads the card. Nothing is sent over it but that request.
void InetConnectAhead(const AppletController& controller, const QString& host, CardRequests& card);
