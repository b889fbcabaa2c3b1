#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// One request of the applet protocol as both HTTP clients send it.
struct TransportRequest
{
    QString url;
    QByteArray body;
    // "Name: value" each, after the client's own lines.
    QByteArrayList extraHeaders;
    QByteArray userAgent;
    QByteArray cookie;
};

// What an HTTP client could read of the service's answer.
struct TransportAnswer
{
    // The primary client's reading of the status line; the fallback reads none.
    std::optional<qint32> statusCode;
    // The header lines as name=value lines; none when the primary client's block was too long.
    std::optional<QByteArrayList> headers;
    QByteArray body;
};
