#include "BundleTrust.h"

#include <QFile>
#include <QHostAddress>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>

namespace {

template <auto Free>
struct Freeing
{
    template <typename T>
    void operator()(T* object) const
    {
        Free(object);
    }
};

using Certificate = std::unique_ptr<X509, Freeing<X509_free>>;
using Store = std::unique_ptr<X509_STORE, Freeing<X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Freeing<X509_STORE_CTX_free>>;

struct FreeCertificates
{
    void operator()(STACK_OF(X509) * certificates) const
    {
        sk_X509_pop_free(certificates, X509_free);
    }
};
using Certificates = std::unique_ptr<STACK_OF(X509), FreeCertificates>;

Certificate FromQt(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return Certificate(d2i_X509(nullptr, &bytes, der.size()));
}

// The intermediates the server offered: candidates for the path, never trusted for themselves.
Certificates Intermediates(const QList<QSslCertificate>& chain)
{
    Certificates intermediates(sk_X509_new_null());
    for (qsizetype i = 1; intermediates && i < chain.size(); ++i) {
        Certificate certificate = FromQt(chain[i]);
        if (!certificate || sk_X509_push(intermediates.get(), certificate.get()) == 0)
            return nullptr;
        certificate.release();
    }
    return intermediates;
}

bool NameTheHost(X509_VERIFY_PARAM* parameters, const QString& host)
{
    const QByteArray name = host.toLatin1();
    if (!QHostAddress(host).isNull())
        return X509_VERIFY_PARAM_set1_ip_asc(parameters, name.constData()) == 1;
    return X509_VERIFY_PARAM_set1_host(parameters, name.constData(), name.size()) == 1;
}

} // namespace

bool BundleVouchesFor(const QString& bundleFile, const QList<QSslCertificate>& chain,
                      const QString& host)
{
    if (bundleFile.isEmpty() || chain.isEmpty() || host.isEmpty())
        return false;
    const Store authorities(X509_STORE_new());
    if (!authorities ||
        X509_STORE_load_file(authorities.get(), QFile::encodeName(bundleFile).constData()) != 1)
        return false;
    const Certificate server = FromQt(chain.first());
    const Certificates intermediates = Intermediates(chain);
    const StoreContext context(X509_STORE_CTX_new());
    if (!server || !intermediates || !context ||
        X509_STORE_CTX_init(context.get(), authorities.get(), server.get(), intermediates.get()) !=
            1)
        return false;
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    if (X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER) != 1 ||
        !NameTheHost(parameters, host))
        return false;
    return X509_verify_cert(context.get()) == 1;
}

bool OnlyTheIssuerIsUntrusted(const QList<QSslError>& errors)
{
    const auto issuerUntrusted = [](const QSslError& error) {
        switch (error.error()) {
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            return true;
        default:
            return false;
        }
    };
    return !errors.isEmpty() && std::ranges::all_of(errors, issuerUntrusted);
}
