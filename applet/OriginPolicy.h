#pragma once

#include <QString>
#include <QStringList>

// Which web origins the page bridge serves: the pages it answers and the services it lets a
// reading deliver card data to, and so where the applet clients follow a redirection. The
// list is the installation setting AllowedOrigins, read afresh at every check (origins
// separated by blanks or commas, such as "https://loyalty.example https://pos.example:8443");
// when the setting is empty, the origin of the running environment's start address alone.
class OriginPolicy
{
public:
    explicit OriginPolicy(const QString& startAddress);

    bool Allows(const QString& address) const;
    // Whether the page of that address may do what refused names; when not, logs
    // "<refused> refused: the page origin <origin> is not allowed" within the pages' budget.
    bool AllowsPage(const QString& pageAddress, const QString& refused) const;

    // "scheme://host:port" with the scheme's port filled in; "null" for an address that has
    // no such origin: one that is not plain http or https, carries user information (an empty
    // one too), or is not strictly well formed.
    static QString OriginOf(const QString& address);

private:
    QStringList AllowedOrigins() const;

    QString m_defaultOrigin;
};

// Whether card data may go to the address: over https, or to a loopback host (a developer's
// service, the tests') over plain http too. The fallback client follows the address's own
// scheme, so plain http elsewhere would carry the card holder's data in clear.
bool CarriesCardDataSafely(const QString& address);
