#pragma once

#include "OriginPolicy.h"

#include <QString>

// Where a service's redirection may take a request that carries card data and the page's
// cookie: to the origin the request was first sent to, or to an allowed origin; never from
// https to http, and never to an address without a web origin.
class RedirectPolicy
{
public:
    explicit RedirectPolicy(const QString& firstAddress);

    // When not, logs "<client> refused the redirection to <origin>", with the reason.
    bool Allows(const QString& target, const QString& client) const;

private:
    OriginPolicy m_origins;
    QString m_firstOrigin;
    bool m_secure;
};
