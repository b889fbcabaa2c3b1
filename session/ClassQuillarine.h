#pragma once

#include "AppletController.h"

#include <QMutex>
#include <QString>

// The reading-session controller: the one object through which the client asks for card
// readings and through which a running reading reaches the rest of the client.
class TQuillarine : public AppletController
{
public:
    TQuillarine();

    // The page's cookie of the most recent reading request; any thread may read it while the
    // UI thread replaces it.
    QString GetCookie() const override;
    void SetCookie(const QString& cookie);

    // "options.ini" in the parent folder of the executable's folder.
    static QString GetOptionsFileName();

    // "ProxyLogin" and "ProxyPassword" of section "Quillarine" in the options file, read
    // afresh at each call; empty when missing. Safe on any thread.
    QString GetProxyLogin() const override;
    QString GetProxyPassword() const override;

private:
    mutable QMutex m_cookieLock;
    QString m_cookie;
};
