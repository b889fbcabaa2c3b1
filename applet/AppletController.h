#pragma once

#include <QString>

// What the applet protocol client asks of the reading-session controller that owns it: the
// page's cookie and the proxy account. The controller lives above this library, so it
// implements this interface rather than being named here.
class AppletController
{
public:
    virtual ~AppletController();

    // The cookie text the page passed with its most recent reading request.
    virtual QString GetCookie() const = 0;

    // The proxy account; an empty login means the system's proxy configuration applies.
    virtual QString GetProxyLogin() const = 0;
    virtual QString GetProxyPassword() const = 0;
};
