#pragma once

#include "Apdu.h"
#include "CardModel.h"
#include "CardProfiles.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

// What a card of the second identity family holds: applications, each with its own
// elementary files. Every part can be changed before the card is made.
struct ExtendedIdentityCardContent
{
    // Application A keeps the identity files and the photo, application B the address.
    static inline const Bytes ApplicationA = Hex("A0 00 00 02 43 00 13 00 00 00 01 01");
    static inline const Bytes ApplicationB = Hex("A0 00 00 02 43 00 13 00 00 00 01 01 09");

    static constexpr std::uint16_t ExtendedIdentityFile = 0x0201;
    static constexpr std::uint16_t ExtendedPhotoFile = 0x0202;
    static constexpr std::uint16_t ExtendedIdentityMoreFile = 0x0203;
    static constexpr std::uint16_t ExtendedIdentityMoreV2File = 0x0205;
    static constexpr std::uint16_t ExtendedAddressFile = 0x0A02;

    // The family's first; the card table lists its others.
    static constexpr const char* DefaultAtr = FirstAtrOf(ExtendedIdentityCards);

    Bytes atr = Hex(DefaultAtr);
    // Files by application identifier, then by file identifier.
    std::map<Bytes, std::map<std::uint16_t, Bytes>> applications;

    // From a data folder: extended-identity.bin, photo.jpg, extended-identity-more.bin,
    // extended-identity-more-v2.bin (application A), extended-address.bin (application B).
    // Throws std::runtime_error naming a file that cannot be read.
    static ExtendedIdentityCardContent Load(const std::filesystem::path& dataFolder);

    // Load from the simulator's own sample data.
    static ExtendedIdentityCardContent Sample();
};

// A second-family identity card: applications selected by name, files selected by
// identifier inside the current application.
class ExtendedIdentityCard : public CardModel
{
public:
    explicit ExtendedIdentityCard(ExtendedIdentityCardContent content)
        : content_(std::move(content))
    {}

    Bytes Atr() const override { return content_.atr; }
    CardReply Respond(const Bytes& command) override;
    void Reset() override;

private:
    Bytes Select(const CommandApdu& command);
    Bytes SelectApplication(const CommandApdu& command);
    Bytes SelectFile(const CommandApdu& command);
    Bytes ReadBinary(const CommandApdu& command) const;

    ExtendedIdentityCardContent content_;
    const std::map<std::uint16_t, Bytes>* application_ = nullptr;
    const Bytes* file_ = nullptr;
};
