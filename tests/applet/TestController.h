#pragma once

#include "AppletController.h"

// The session controller's part that the applet client asks for, with values a test sets.
class TestController : public AppletController
{
public:
    QString cookie;
    QString proxyLogin;
    QString proxyPassword;

    QString GetCookie() const override { return cookie; }
    QString GetProxyLogin() const override { return proxyLogin; }
    QString GetProxyPassword() const override { return proxyPassword; }
};
