/*
 * Runs openssl once and waits for it, so that the certificate and its unencrypted key are in the
 * temporary folder when the constructor returns.
 */
#include "SelfSignedCertificate.h"

#include <QProcess>

#include <gtest/gtest.h>

SelfSignedCertificate::SelfSignedCertificate(const QString& address)
{
    QProcess openssl;
    // Modern TLS clients match an IP address against the subject alternative name, so the CN alone
    // would not do.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   KeyFile(), QStringLiteral("-out"), CertificateFile(), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + address,
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:") + address});
    EXPECT_TRUE(openssl.waitForFinished(60000));
    EXPECT_EQ(openssl.exitCode(), 0);
}
