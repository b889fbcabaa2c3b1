#include "BundleTrust.h"

#include <QFile>
#include <QHostAddress>
#include <QSslSocket>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include <sys/stat.h>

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

// Qt's OpenSSL backend holds OpenSSL's own form of the certificate: shared, it spares a
// second decoding, OpenSSL's dearest step of the check. Any other backend's goes through DER.
Certificate FromQt(const QSslCertificate& certificate)
{
    static const bool sameLibrary = QSslSocket::activeBackend() == QLatin1String("openssl");
    if (auto* handle = static_cast<X509*>(certificate.handle());
        sameLibrary && handle && X509_up_ref(handle) == 1)
        return Certificate(handle);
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

// OpenSSL's security level of Debian's TLS configuration: 112 bits at least, so no RSA key
// under 2048 bits and no SHA-1 signature.
constexpr int SecurityLevel = 2;

bool NameTheHost(X509_VERIFY_PARAM* parameters, const QString& host)
{
    const QByteArray name = host.toLatin1();
    if (!QHostAddress(host).isNull())
        return X509_VERIFY_PARAM_set1_ip_asc(parameters, name.constData()) == 1;
    return X509_VERIFY_PARAM_set1_host(parameters, name.constData(), name.size()) == 1;
}

// The authorities of the bundle last read, kept while its file stays the same: parsing a PEM
// file costs OpenSSL more than the check itself, and every request to the service checks.
class BundleStores
{
public:
    // A reference to the file's authorities; none when the file cannot be read.
    Store Authorities(const QString& bundleFile)
    {
        const QByteArray name = QFile::encodeName(bundleFile);
        struct stat status = {};
        if (stat(name.constData(), &status) != 0)
            return nullptr;
        const std::lock_guard locker(m_lock);
        if (!m_store || name != m_name || !SameFile(status, m_status)) {
            Store store(X509_STORE_new());
            if (!store || X509_STORE_load_file(store.get(), name.constData()) != 1)
                return nullptr;
            m_store = std::move(store);
            m_name = name;
            m_status = status;
        }
        if (X509_STORE_up_ref(m_store.get()) != 1)
            return nullptr;
        return Store(m_store.get());
    }

private:
    static bool SameFile(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }

    std::mutex m_lock;
    QByteArray m_name;
    struct stat m_status = {};
    Store m_store;
};

// Never destroyed, so that the exit has nothing to order against the pool thread that fills it
// at the start: Qt waits for that thread by means the thread sanitizer cannot see into.
BundleStores& Stores()
{
    static BundleStores* const stores = new BundleStores;
    return *stores;
}

} // namespace

bool BundleVouchesFor(const QString& bundleFile, const QList<QSslCertificate>& chain,
                      const QString& host)
{
    if (bundleFile.isEmpty() || chain.isEmpty() || host.isEmpty())
        return false;
    const Store authorities = Stores().Authorities(bundleFile);
    if (!authorities)
        return false;
    const Certificate server = FromQt(chain.first());
    const Certificates intermediates = Intermediates(chain);
    const StoreContext context(X509_STORE_CTX_new());
    if (!server || !intermediates || !context ||
        X509_STORE_CTX_init(context.get(), authorities.get(), server.get(), intermediates.get()) !=
            1)
        return false;
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    // A chain of the bundle meets the key sizes and digests that the system's TLS asks of every
    // other chain: a bare store context checks none.
    X509_VERIFY_PARAM_set_auth_level(parameters, SecurityLevel);
    if (X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER) != 1 ||
        !NameTheHost(parameters, host))
        return false;
    return X509_verify_cert(context.get()) == 1;
}

void ReadBundleAhead(const QString& bundleFile)
{
    Stores().Authorities(bundleFile);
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
