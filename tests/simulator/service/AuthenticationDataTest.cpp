/*
 * Plays the card and its client in an authentication against the service. The body of the hello
 * answer is the challenge; the test hashes salt, declaration and challenge, signs the digest,
 * frames all parts into one message and posts it on the same connection. The verdict is then read
 * twice, from the service's own record and from the type of its answer. Each refused case differs
 * from the accepted one in a single point, so the refusal has one cause.
 */
#include "ServiceFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// What the card signs, written out here on its own so that a slip in the service's copy shows.
const std::string kDeclaration = "Declaration of authentication intension.\n"
                                 "The following data should be interpreted as an "
                                 "authentication challenge.\n";
const std::string kSha1Prefix = "\x30\x1f\x30\x07\x06\x05\x2b\x0e\x03\x02\x1a\x04\x14";
// This prefix holds a zero byte, at which a string made from a bare literal would end, so its
// length of 15 is given.
const std::string kSha1PrefixWithNull = std::string("\x30\x21\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a"
                                                    "\x05\x00\x04\x14",
                                                    15);

Key CardKey()
{
    const std::string pem = ReadBytes(PkiDir() / "card-auth.key");
    // The length of -1 lets OpenSSL measure the text up to its closing zero. The BIO reads from
    // the string's own buffer without copying it, so pem has to outlive it; declared first, it is
    // destroyed last. Text that does not parse gives a null key, which the test asserts against.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), -1), BIO_free);
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
}

Key OtherKey()
{
    // Made anew on each call, so it has no tie to the certificate that the message carries.
    return Key(EVP_RSA_gen(1024), EVP_PKEY_free);
}

std::string Sha1(const std::string& data)
{
    unsigned char digest[20];
    EVP_Digest(data.data(), data.size(), digest, nullptr, EVP_sha1(), nullptr);
    // The digest is raw bytes and may hold zeros, so its length is passed along.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// PKCS#1 v1.5 over the DigestInfo as given, as the card computes it.
std::string Sign(EVP_PKEY* key, const std::string& digestInfo)
{
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    // No digest is set on the context, so OpenSSL pads the input as it stands and puts no
    // DigestInfo of its own before it. That is what lets a case choose its prefix.
    EVP_PKEY_sign_init(context.get());
    EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING);
    std::size_t size = 0;
    const auto input = reinterpret_cast<const unsigned char*>(digestInfo.data());
    // With no output buffer the call only reports how much room a signature may need. The second
    // call signs and sets size to the length really written, to which the string is then cut.
    EVP_PKEY_sign(context.get(), nullptr, &size, input, digestInfo.size());
    std::string signature(size, '\0');
    EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, input,
                  digestInfo.size());
    signature.resize(size);
    return signature;
}

// The authentication data message as the client frames it: header lines in their order, body
// in its own.
std::string AuthenticationDataRequest(const AuthenticationData& d)
{
    // The body joins the parts with nothing between them, so these sizes alone tell where one ends
    // and the next begins. An empty part still gets its line, with 0. The body starts with the
    // salt and the header lines with the identity: the two orders are separate and must not be
    // aligned.
    const auto size = [](const std::string& part) { return std::to_string(part.size()); };
    return PostRequest(
        {"X_APPLETPROTOCOL_TYPE: AuthenticationDataMessage", "X_APPLETPROTOCOL_VERSION: 1",
         "X_APPLETPROTOCOL_IDENTITYFILESIZE: " + size(d.identity),
         "X_APPLETPROTOCOL_ADDRESSFILESIZE: " + size(d.address),
         "X_APPLETPROTOCOL_PHOTOFILESIZE: " + size(d.photo),
         "X_APPLETPROTOCOL_CARDATR: 3B9813400AA503010101AD1311",
         "X_APPLETPROTOCOL_ADDRESSSIGNATUREFILESIZE: " + size(d.addressSignature),
         "X_APPLETPROTOCOL_IDENTITYSIGNATUREFILESIZE: " + size(d.identitySignature),
         "X_APPLETPROTOCOL_AUTHNCERTFILESIZE: " + size(d.authenticationCertificate),
         "X_APPLETPROTOCOL_ROOTCACERTFILESIZE: " + size(d.rootCaCertificate),
         "X_APPLETPROTOCOL_CACERTFILESIZE: " + size(d.caCertificate),
         "X_APPLETPROTOCOL_SIGNATUREVALUESIZE: " + size(d.signatureValue),
         "X_APPLETPROTOCOL_SALTVALUESIZE: " + size(d.salt),
         "X_APPLETPROTOCOL_SIGNCERTFILESIZE: " + size(d.signingCertificate),
         "X_APPLETPROTOCOL_NATIONALREGISTRYCERTFILESIZE: " + size(d.nationalRegistryCertificate)},
        d.salt + d.signatureValue + d.authenticationCertificate + d.caCertificate +
            d.rootCaCertificate + d.signingCertificate + d.identity + d.address + d.photo +
            d.identitySignature + d.addressSignature + d.nationalRegistryCertificate);
}

} // namespace

TEST_F(ServiceTest, AuthenticationIsFinishedOnlyForTheCardsSignatureOverTheIssuedChallenge)
{
    const Key cardKey = CardKey();
    const Key otherKey = OtherKey();
    ASSERT_TRUE(cardKey && otherKey);
    // The three pieces have 41, 47 and 26 characters. A slip in the text would otherwise show only
    // as a refused signature.
    ASSERT_EQ(kDeclaration.size(), 114u);

    struct Case
    {
        const char* name;
        EVP_PKEY* key;
        std::string prefix;
        bool otherChallenge;
        bool accepted;
    };
    const Case cases[] = {
        {"the card's signature", cardKey.get(), kSha1Prefix, false, true},
        {"a digest over another challenge", cardKey.get(), kSha1Prefix, true, false},
        {"another key", otherKey.get(), kSha1Prefix, false, false},
        {"a DigestInfo with parameters", cardKey.get(), kSha1PrefixWithNull, false, false},
    };
    service.SetHelloAnswer(
        {.type = "AuthenticationRequestMessage", .flags = {.includeIntegrityData = true}});
    ServiceTestClient client = Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case asks for a challenge of its own, so none signs one that an earlier case has
        // used.
        const std::string challenge = client.Exchange(HelloRequest()).body;
        // The card's files and their signatures are mere words, and still the first case is
        // accepted: the verdict does not need the file signatures to verify.
        AuthenticationData data{.salt = "qwertyuiopasdfghjklz",
                                .authenticationCertificate = ReadBytes(PkiDir() / "card-auth.der"),
                                .caCertificate = ReadBytes(PkiDir() / "card-ca.der"),
                                .rootCaCertificate = ReadBytes(PkiDir() / "card-root-ca.der"),
                                .identity = "identity",
                                .address = "address",
                                .photo = "photo",
                                .identitySignature = "identity-signature",
                                .addressSignature = "address-signature",
                                .nationalRegistryCertificate =
                                    ReadBytes(PkiDir() / "card-national-registry.der")};
        // The message carries the signature but not the challenge, so one added character spoils
        // the digest and leaves the framing intact.
        const std::string signedChallenge = c.otherChallenge ? challenge + "x" : challenge;
        data.signatureValue =
            Sign(c.key, c.prefix + Sha1(data.salt + kDeclaration + signedChallenge));

        const RawAnswer answer = client.Exchange(AuthenticationDataRequest(data));
        const auto received = service.LastAuthenticationData();
        ASSERT_TRUE(received);
        // The parts must arrive whole in the refused cases too, which shows that the refusal is
        // not due to a message read wrongly.
        EXPECT_EQ(received->parts, data);
        EXPECT_EQ(received->Accepted(), c.accepted) << received->problem;
        EXPECT_EQ(answer.Header("X-AppletProtocol-Type"),
                  c.accepted ? "FinishedMessage" : "ErrorMessage");
    }
}
