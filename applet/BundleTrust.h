#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

// Whether the authorities of a PEM file vouch for a TLS server: the chain the server sent (its
// own certificate first, then the intermediates it offered) leads to one of those authorities,
// every certificate in it is valid now, it may serve TLS servers, its keys and signatures meet
// OpenSSL's security level 2, and it names the host (a host name, or an IP address in its own
// form). The file is read again whenever it changed since
// the last call; a file or chain that cannot be read vouches for nothing.
bool BundleVouchesFor(const QString& bundleFile, const QList<QSslCertificate>& chain,
                      const QString& host);

// Reads the file's authorities for the checks to come; nothing when it cannot be read.
void ReadBundleAhead(const QString& bundleFile);

// Whether each of the errors Qt found with a server's chain says only that no trusted
// authority issued it, none of them that it is out of date, for another host, or broken; false
// when there are none.
bool OnlyTheIssuerIsUntrusted(const QList<QSslError>& errors);
