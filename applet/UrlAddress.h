#pragma once

#include <QString>

// The two ways the client takes service addresses apart and puts them together: the
// controller's workers resolve the page's addresses, the applet client splits what it posts
// to, and the browser checks a reading's service address before any worker runs.

struct UrlParts
{
    QString Host; // with the port when the URL has one
    QString Path; // from the first "/" after the host on, query included; may be empty
};

// Splits an absolute URL after its "://" at the first "/". Nothing else is interpreted: the
// host keeps a port as written. A URL without "://" gives both parts empty.
UrlParts SplitUrl(const QString& url);

// Resolves an address against the page address: one that holds "://" stays as it is; one
// that starts with "/" keeps the page's scheme and host; any other replaces the last part of
// the page's path. Only what follows the page address's first ten characters is searched, so
// that the slashes of its scheme are never taken for the host's end.
QString ComposeUrl(const QString& pageAddress, const QString& address);
