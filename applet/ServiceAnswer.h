#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// What the applet client holds of the service's answer to one request, and the card flows'
// questions about it. Each question reads the header lines afresh.
struct ServiceAnswer
{
    // The status the primary client last read; the fallback reads none.
    qint32 statusCode = 0;
    // The header lines as name=value lines. They are the previous answer's when no client
    // could read this one's: none came, or the primary client's block was too long.
    QByteArrayList headers;
    QByteArray body;

    // The value of X-AppletProtocol-Type; empty when it has none.
    QString GetMessageType() const;
    // Every header line followed by CR LF.
    QString GetResponseHeaders() const;
    // Whether the answer sets the flag: its value is exactly "True".
    bool IncludeAddress() const;
    bool IncludeIdentity() const;
    bool IncludePhoto() const;
    bool IncludeIntegrityData() const;
    bool RemoveCard() const;
    bool IsAuthenticationRequest() const;
    // Whether the service took a data message: the type is exactly "FinishedMessage".
    bool IsFinished() const;

private:
    QByteArray HeaderValue(const QByteArray& name) const;
    bool FlagSet(const QByteArray& name) const;
};
