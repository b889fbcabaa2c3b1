#pragma once

#include "Apdu.h"
#include "CardModel.h"
#include "CardProfiles.h"
#include "PendingResponse.h"
#include "RsaSigner.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// A file of the identity card: its directory under the master file 3F00, and its own
// identifier in that directory.
struct IdentityFilePath
{
    std::uint16_t directory = 0;
    std::uint16_t file = 0;

    auto operator<=>(const IdentityFilePath&) const = default;
};

// What an identity card holds. Every part can be changed before the card is made.
struct IdentityCardContent
{
    static constexpr IdentityFilePath IdentityFile{0xDF01, 0x4031};
    static constexpr IdentityFilePath IdentitySignatureFile{0xDF01, 0x4032};
    static constexpr IdentityFilePath AddressFile{0xDF01, 0x4033};
    static constexpr IdentityFilePath AddressSignatureFile{0xDF01, 0x4034};
    static constexpr IdentityFilePath PhotoFile{0xDF01, 0x4035};
    static constexpr IdentityFilePath AuthenticationCertificateFile{0xDF00, 0x5038};
    static constexpr IdentityFilePath SigningCertificateFile{0xDF00, 0x5039};
    static constexpr IdentityFilePath CaCertificateFile{0xDF00, 0x503A};
    static constexpr IdentityFilePath RootCaCertificateFile{0xDF00, 0x503B};
    static constexpr IdentityFilePath NationalRegistryCertificateFile{0xDF00, 0x503C};

    static constexpr const char* DefaultAtr = FirstAtrOf(IdentityCards);
    static constexpr const char* DefaultPin = "1234";

    Bytes atr = Hex(DefaultAtr);
    // A file that is not here answers "file not found" when selected.
    std::map<IdentityFilePath, Bytes> files;
    std::string pin = DefaultPin;
    // The authentication key; without it the card refuses to prepare a signature.
    std::optional<RsaSigner> authenticationKey;

    // The holder's files from a data folder (identity.bin, identity-signature.bin,
    // address.bin, address-signature.bin, photo.jpg) and the certificates and key from a
    // test PKI folder (card-auth.der, card-ca.der, card-root-ca.der,
    // card-national-registry.der, card-auth.key). The card has no signing certificate, like
    // the card of a minor. Throws std::runtime_error naming a file that cannot be read.
    static IdentityCardContent Load(const std::filesystem::path& dataFolder,
                                    const std::filesystem::path& pkiFolder);

    // Load from the simulator's own sample data.
    static IdentityCardContent Sample(const std::filesystem::path& pkiFolder);
};

// An identity card with path-selected files, a PIN with three tries, and an authentication
// key that signs a DigestInfo once the PIN has been verified. A wrong PIN answers the tries
// left (63 C2, 63 C1, 63 C0); after the last one the PIN is blocked (69 83) for the card's
// life, across removals; a right PIN restores the three tries.
class IdentityCard : public CardModel
{
public:
    static constexpr int PinTries = 3;

    // Throws std::invalid_argument when the PIN is not 1 to 14 digits.
    explicit IdentityCard(IdentityCardContent content);

    Bytes Atr() const override { return content_.atr; }
    CardReply Respond(const Bytes& command) override;
    void Reset() override;

private:
    Bytes Select(const CommandApdu& command);
    Bytes ReadBinary(const CommandApdu& command) const;
    Bytes Verify(const CommandApdu& command);
    Bytes ManageSecurityEnvironment(const CommandApdu& command);
    Bytes ComputeSignature(const CommandApdu& command);

    IdentityCardContent content_;
    Bytes pinBlock_;
    std::optional<IdentityFilePath> selected_;
    int triesLeft_ = PinTries;
    bool pinVerified_ = false;
    bool keySelected_ = false;
    PendingResponse pending_;
};
