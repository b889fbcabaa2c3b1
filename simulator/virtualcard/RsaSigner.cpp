/*
 * Loads a private key from a PEM file and signs with it through OpenSSL. Failures of either step
 * come out as std::runtime_error.
 */
#include "RsaSigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <stdexcept>

RsaSigner RsaSigner::FromPemFile(const std::filesystem::path& file)
{
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!stream)
        throw std::runtime_error("cannot open the key file " + file.string());
    // With no callback given, OpenSSL's default asks for the passphrase on the terminal if the key
    // is encrypted.
    EVP_PKEY* key = PEM_read_PrivateKey(stream.get(), nullptr, nullptr, nullptr);
    if (!key)
        throw std::runtime_error("no private key in " + file.string());
    // The shared pointer frees the key with its last owner, so copies of a signer share one key.
    return RsaSigner(std::shared_ptr<EVP_PKEY>(key, &EVP_PKEY_free));
}

Bytes RsaSigner::Sign(const Bytes& digestInfo) const
{
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> context(
        EVP_PKEY_CTX_new(key_.get(), nullptr), &EVP_PKEY_CTX_free);
    // No digest is set: the input is padded as it is, the way a card signs a DigestInfo.
    if (!context || EVP_PKEY_sign_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0)
        throw std::runtime_error("the signing key cannot be used");
    std::size_t length = 0;
    // With a null buffer OpenSSL only reports the greatest length the signature can have. The
    // second call writes the signature and sets length to its real size, hence the resize.
    if (EVP_PKEY_sign(context.get(), nullptr, &length, digestInfo.data(), digestInfo.size()) <= 0)
        throw std::runtime_error("the signing key cannot be used");
    Bytes signature(length);
    if (EVP_PKEY_sign(context.get(), signature.data(), &length, digestInfo.data(),
                      digestInfo.size()) <= 0)
        throw std::runtime_error("the key refuses to sign this input");
    signature.resize(length);
    return signature;
}
