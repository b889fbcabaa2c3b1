#include "ServiceAnswer.h"

#include "CodePage.h"

QString ServiceAnswer::GetMessageType() const
{
    return FromAnsi(HeaderValue("X-AppletProtocol-Type"));
}

QString ServiceAnswer::GetResponseHeaders() const
{
    QByteArray text;
    for (const QByteArray& line : headers)
        text += line + "\r\n";
    return FromAnsi(text);
}

bool ServiceAnswer::IncludeAddress() const
{
    return FlagSet("X-AppletProtocol-IncludeAddress");
}

bool ServiceAnswer::IncludeIdentity() const
{
    return FlagSet("X-AppletProtocol-IncludeIdentity");
}

bool ServiceAnswer::IncludePhoto() const
{
    return FlagSet("X-AppletProtocol-IncludePhoto");
}

bool ServiceAnswer::IncludeIntegrityData() const
{
    return FlagSet("X-AppletProtocol-IncludeIntegrityData");
}

bool ServiceAnswer::RemoveCard() const
{
    return FlagSet("X-AppletProtocol-RemoveCard");
}

bool ServiceAnswer::IsAuthenticationRequest() const
{
    return GetMessageType() == QLatin1String("AuthenticationRequestMessage");
}

bool ServiceAnswer::IsFinished() const
{
    return GetMessageType() == QLatin1String("FinishedMessage");
}

QByteArray ServiceAnswer::HeaderValue(const QByteArray& name) const
{
    const QString wanted = FromAnsi(name);
    for (const QByteArray& line : headers) {
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0 && FromAnsi(line.left(equals)).compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

bool ServiceAnswer::FlagSet(const QByteArray& name) const
{
    return HeaderValue(name) == "True";
}
