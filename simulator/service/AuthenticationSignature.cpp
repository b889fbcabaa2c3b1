/*
 * Rebuilds the bytes the card is expected to have signed and lets OpenSSL verify the received
 * signature over them. The certificate in the message supplies the key, the message supplies the
 * salt, and the caller supplies the challenge. Each failing step returns its own reason, and an
 * empty string means the signature matched.
 */
#include "AuthenticationSignature.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

// Part of the hashed data, so each character and both line ends count; a change here makes
// signatures over the old text fail.
constexpr std::string_view kDeclaration =
    "Declaration of authentication intension.\n"
    "The following data should be interpreted as an authentication challenge.\n";

constexpr unsigned char kSha1DigestInfoPrefix[] = {0x30, 0x1F, 0x30, 0x07, 0x06, 0x05, 0x2B,
                                                   0x0E, 0x03, 0x02, 0x1A, 0x04, 0x14};

// Two overloads let one deleter type serve both unique_ptr kinds.
struct OpenSslFree
{
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

// The order salt, declaration, challenge is fixed by the hash. The result is the 13 prefix bytes
// plus a 20-byte SHA-1 digest, 33 bytes in all.
std::string DigestInfo(const AuthenticationData& data, std::string_view challenge)
{
    const std::string signedData = data.salt + std::string(kDeclaration) + std::string(challenge);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    EVP_Digest(signedData.data(), signedData.size(), digest, &digestSize, EVP_sha1(), nullptr);
    std::string info(std::begin(kSha1DigestInfoPrefix), std::end(kSha1DigestInfoPrefix));
    info.append(reinterpret_cast<const char*>(digest), digestSize);
    return info;
}

} // namespace

std::string CheckAuthenticationSignature(const AuthenticationData& data, std::string_view challenge)
{
    // Without this, a signature over just the salt and the declaration could pass before a
    // challenge exists.
    if (challenge.empty())
        return "no challenge was issued";
    // d2i_X509 advances the pointer it is given, hence a separate variable.
    auto der = reinterpret_cast<const unsigned char*>(data.authenticationCertificate.data());
    const std::unique_ptr<X509, OpenSslFree> certificate(
        d2i_X509(nullptr, &der, static_cast<long>(data.authenticationCertificate.size())));
    if (!certificate)
        return "the authentication certificate is not a DER certificate";
    // The key still belongs to the certificate: it must not be freed here, and the certificate has
    // to outlive its use.
    EVP_PKEY* key = X509_get0_pubkey(certificate.get());
    if (!key || EVP_PKEY_base_id(key) != EVP_PKEY_RSA)
        return "the authentication certificate holds no RSA key";

    // Without a digest set, the check compares the DigestInfo itself, so the prefix the card
    // was given is checked byte for byte.
    const std::unique_ptr<EVP_PKEY_CTX, OpenSslFree> context(EVP_PKEY_CTX_new(key, nullptr));
    const std::string info = DigestInfo(data, challenge);
    // EVP_PKEY_verify can return 0 or a negative value on failure, so only 1 counts as a match. A
    // null context or a failed setup step ends in the same mismatch text.
    const bool valid =
        context && EVP_PKEY_verify_init(context.get()) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_verify(context.get(),
                        reinterpret_cast<const unsigned char*>(data.signatureValue.data()),
                        data.signatureValue.size(),
                        reinterpret_cast<const unsigned char*>(info.data()), info.size()) == 1;
    return valid ? "" : "the signature does not match the challenge";
}
