// Whether the installation's CaBundle vouches for a server, against the test PKI: the service
// CA, the certificates it issued (for the service, for another host, long expired, over SHA-1),
// a CA on a key too small, and an authority that issued none of them.
#include "BundleTrust.h"
#include "TestService.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Asks BundleVouchesFor about combinations of bundle file, certificate chain and host name, and
// OnlyTheIssuerIsUntrusted about lists of TLS errors. Chain loads the certificates from the test
// PKI, while the bundles are either the PKI's own CA file or files written to a temporary folder.
// No connection is made in either case.
QList<QSslCertificate> Chain(const char* file)
{
    return QSslCertificate::fromPath(PkiFile(QString::fromLatin1(file)));
}

TEST(BundleTrust, VouchesForItsCertificatesOnlyInDateAndForTheirNames)
{
    struct Case
    {
        const char* certificate;
        const char* host;
        bool vouched;
    };
    const Case cases[] = {
        {"server.pem", "127.0.0.11", true},
        {"server.pem", "localhost", true},
        {"server.pem", "127.0.0.61", false},
        {"server.pem", "127.0.0.1.example", false},
        {"server-other-host.pem", "elsewhere.example", true},
        {"server-other-host.pem", "127.0.0.16", false},
        {"server-expired.pem", "127.0.0.11", false},
        {"server-sha1.pem", "127.0.0.11", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BundleVouchesFor(PkiFile(QStringLiteral("server-ca.pem")), Chain(c.certificate),
                                   QString::fromLatin1(c.host)),
                  c.vouched)
            << c.certificate << " for " << c.host;
    }
}

// A root on a 1024-bit key is below the security level, whichever file holds it.
TEST(BundleTrust, RefusesAChainBelowTheSecurityLevel)
{
    const QString host = QStringLiteral("127.0.0.11");
    for (const char* bundle : {"weak-ca.pem", "bundle-with-weak-ca.pem"}) {
        const QString file = PkiFile(QString::fromLatin1(bundle));
        EXPECT_FALSE(BundleVouchesFor(file, Chain("server-weak-root.pem"), host)) << bundle;
        EXPECT_FALSE(BundleVouchesFor(file, Chain("server-sha1.pem"), host)) << bundle;
    }
    EXPECT_TRUE(BundleVouchesFor(PkiFile(QStringLiteral("bundle-with-weak-ca.pem")),
                                 Chain("server.pem"), host));
}

TEST(BundleTrust, TakesEveryAuthorityOfTheFileAndNoOther)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile card(PkiFile(QStringLiteral("card-root-ca.der")));
    ASSERT_TRUE(card.open(QIODevice::ReadOnly));
    // The foreign authority is stored as DER. As PEM text it can be joined with the service CA by
    // plain concatenation, which makes a bundle of two authorities.
    const QByteArray foreignPem = QSslCertificate(card.readAll(), QSsl::Der).toPem();
    QFile service(PkiFile(QStringLiteral("server-ca.pem")));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    const QByteArray servicePem = service.readAll();
    // Opening with WriteOnly truncates, so a second call with the same name replaces the content.
    // The file is closed when the lambda returns, so the text is on disk before a check reads it.
    const auto write = [&folder](const char* name, const QByteArray& text) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return file.fileName();
    };
    const QString foreign = write("foreign.pem", foreignPem);
    const QString both = write("both.pem", foreignPem + servicePem);

    const QList<QSslCertificate> server = Chain("server.pem");
    const QString host = QStringLiteral("127.0.0.11");
    EXPECT_TRUE(BundleVouchesFor(both, server, host)) << "the service CA comes second in the file";
    EXPECT_FALSE(BundleVouchesFor(foreign, server, host));
    // A missing file, an empty path and an empty chain each give a plain no.
    EXPECT_FALSE(BundleVouchesFor(folder.filePath(QStringLiteral("missing.pem")), server, host));
    EXPECT_FALSE(BundleVouchesFor(QString(), server, host));
    EXPECT_FALSE(BundleVouchesFor(both, {}, host));

    // The same file rewritten counts with its new authorities, whichever way it changed.
    const QString changing = write("changing.pem", servicePem);
    // This first check makes the function read the file once. A result remembered by path alone
    // would then fail the two checks after the rewrites.
    EXPECT_TRUE(BundleVouchesFor(changing, server, host));
    write("changing.pem", foreignPem);
    EXPECT_FALSE(BundleVouchesFor(changing, server, host)) << "an authority taken out still counts";
    write("changing.pem", foreignPem + servicePem);
    EXPECT_TRUE(BundleVouchesFor(changing, server, host)) << "an authority added does not count";
}

TEST(BundleTrust, ForgivesNothingButAnUntrustedIssuer)
{
    using E = QSslError;
    // The answer is yes only if there is at least one error and each of them concerns the issuer.
    // One other kind spoils the list, as a host mismatch does next to a missing issuer, and an
    // empty list has nothing to forgive.
    const std::pair<QList<QSslError::SslError>, bool> cases[] = {
        {{E::UnableToGetLocalIssuerCertificate, E::UnableToVerifyFirstCertificate}, true},
        {{E::SelfSignedCertificate}, true},
        {{E::UnableToGetLocalIssuerCertificate, E::HostNameMismatch}, false},
        {{E::CertificateExpired, E::UnableToVerifyFirstCertificate}, false},
        {{E::CertificateRevoked}, false},
        {{}, false},
    };
    for (const auto& [kinds, forgiven] : cases) {
        QList<QSslError> errors;
        QStringList texts;
        for (const QSslError::SslError kind : kinds) {
            // The error carries a kind but no certificate, so the decision has to rest on the
            // kind.
            errors.append(QSslError(kind));
            texts.append(errors.back().errorString());
        }
        EXPECT_EQ(OnlyTheIssuerIsUntrusted(errors), forgiven)
            << texts.join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
