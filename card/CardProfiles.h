#pragma once

// The cards the client takes: one row for each card, by its ATR, and for each family of cards
// what tells it from the others. Plain data without Qt, so that the virtual card takes its
// default ATRs from here as well.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// The card files that TSmartCard::ReadFile reads; the value is the file's code.
enum class EidFileKind {
    IdentityFile = 0,
    AddressFile = 1,
    PhotoFile = 2,
    IdentitySignatureFile = 3,
    AddressSignatureFile = 4,
    AuthenticationCertificateFile = 5,
    SigningCertificateFile = 6,
    CaCertificateFile = 7,
    RootCaCertificateFile = 8,
    NationalRegistryCertificateFile = 9,
    ExtendedPhotoFile = 10,
    ExtendedIdentityFile = 11,
    ExtendedIdentityMoreFile = 12,
    ExtendedIdentityMoreV2File = 13,
    ExtendedAddressFile = 14,
};

// The card flows a worker can run. The identity card's flow also takes an authentication
// request; the second identity family's takes only an identification.
enum class CardFlow {
    Eid,
    ExtendedIdentity,
    Payment,
};

// What the identity flows do with a file.
enum class FileUse {
    // Read before the service is greeted, in the family's order, and sent in that order at the
    // head of the identity-data message; the first is the identity file that the hello carries.
    Identity,
    // Read when the service's answer asks for it.
    Address,
    Photo,
    // Read only for an authentication.
    Authentication,
};

// One file of a family. The selection is hexadecimal text: the SELECT of the application that
// holds the file, empty for a file selected by path, then the file's own SELECT.
struct CardFile
{
    EidFileKind kind;
    FileUse use;
    std::string_view application;
    std::string_view select;
    // The size line that names an identity file in the identity-data message.
    std::string_view messagePart = {};

    constexpr bool operator==(const CardFile&) const = default;
};

// What differs between card families: the flow that reads them and their files, in the order
// the flows read them.
struct CardFamily
{
    CardFlow flow;
    std::span<const CardFile> files;

    // By value: the same flow over the same files is one family. The undefined-behaviour
    // sanitizer's build cannot compare two families' addresses at compile time.
    constexpr bool operator==(const CardFamily& other) const
    {
        return flow == other.flow && std::ranges::equal(files, other.files);
    }
};

// A card the client takes: its ATR text, compared exactly, and its family.
struct CardProfile
{
    const char* atr;
    const CardFamily* family;
};

namespace CardSelection {

// SELECT by path from the master file (P1 08), no answer data asked (P2 0C).
inline constexpr std::string_view ByPath = {};
// SELECT by name of the second identity family's two applications.
inline constexpr std::string_view ApplicationA = "00A4040C0C A000000243001300000001 01";
inline constexpr std::string_view ApplicationB = "00A4040C0D A000000243001300000001 01 09";

} // namespace CardSelection

// The identity card: files selected by path under the directories DF01 and DF00. The signing
// certificate is never read: the service gets it empty.
inline constexpr std::array IdentityCardFiles{
    CardFile{EidFileKind::IdentityFile, FileUse::Identity, CardSelection::ByPath,
             "00A4080C06 3F00 DF01 4031", "X_APPLETPROTOCOL_IDENTITYFILESIZE"},
    CardFile{EidFileKind::AddressFile, FileUse::Address, CardSelection::ByPath,
             "00A4080C06 3F00 DF01 4033"},
    CardFile{EidFileKind::PhotoFile, FileUse::Photo, CardSelection::ByPath,
             "00A4080C06 3F00 DF01 4035"},
    CardFile{EidFileKind::IdentitySignatureFile, FileUse::Authentication, CardSelection::ByPath,
             "00A4080C06 3F00 DF01 4032"},
    CardFile{EidFileKind::AddressSignatureFile, FileUse::Authentication, CardSelection::ByPath,
             "00A4080C06 3F00 DF01 4034"},
    CardFile{EidFileKind::CaCertificateFile, FileUse::Authentication, CardSelection::ByPath,
             "00A4080C06 3F00 DF00 503A"},
    CardFile{EidFileKind::RootCaCertificateFile, FileUse::Authentication, CardSelection::ByPath,
             "00A4080C06 3F00 DF00 503B"},
    CardFile{EidFileKind::AuthenticationCertificateFile, FileUse::Authentication,
             CardSelection::ByPath, "00A4080C06 3F00 DF00 5038"},
    CardFile{EidFileKind::NationalRegistryCertificateFile, FileUse::Authentication,
             CardSelection::ByPath, "00A4080C06 3F00 DF00 503C"},
    CardFile{EidFileKind::SigningCertificateFile, FileUse::Authentication, CardSelection::ByPath,
             "00A4080C06 3F00 DF00 5039"},
};

// The second identity family: elementary files inside two applications (P1 02, an EF under
// the current DF), three identity files among them.
inline constexpr std::array ExtendedIdentityCardFiles{
    CardFile{EidFileKind::ExtendedIdentityFile, FileUse::Identity, CardSelection::ApplicationA,
             "00A4020C02 0201", "X_APPLETPROTOCOL_IDENTITYFILESIZE"},
    CardFile{EidFileKind::ExtendedIdentityMoreFile, FileUse::Identity, CardSelection::ApplicationA,
             "00A4020C02 0203", "X_APPLETPROTOCOL_IDENTITYMOREFILESIZE"},
    CardFile{EidFileKind::ExtendedIdentityMoreV2File, FileUse::Identity,
             CardSelection::ApplicationA, "00A4020C02 0205",
             "X_APPLETPROTOCOL_IDENTITYMOREV2FILESIZE"},
    CardFile{EidFileKind::ExtendedAddressFile, FileUse::Address, CardSelection::ApplicationB,
             "00A4020C02 0A02"},
    CardFile{EidFileKind::ExtendedPhotoFile, FileUse::Photo, CardSelection::ApplicationA,
             "00A4020C02 0202"},
};

inline constexpr CardFamily IdentityCards{CardFlow::Eid, IdentityCardFiles};
inline constexpr CardFamily ExtendedIdentityCards{CardFlow::ExtendedIdentity,
                                                  ExtendedIdentityCardFiles};
// Read through the records of their payment application, which stand in for the identity file.
inline constexpr CardFamily PaymentCards{CardFlow::Payment, {}};

inline constexpr std::array CardProfiles{
    // The identity card.
    CardProfile{"3B9813400AA503010101AD1311", &IdentityCards},
    // The identity card on a JCOP v2.4.1 chip, which its historical bytes spell out.
    CardProfile{"3B781800FF4A434F5076323431", &IdentityCards},
    // A payment card: T=0, its historical bytes ending in 90 00.
    CardProfile{"3B67000000000000009000", &PaymentCards},
    // The second identity family in a contact reader, with TA1 95 (a faster clock rate), its
    // historical bytes' version 31.
    CardProfile{"3B7A9500008065A20131013D72D641", &ExtendedIdentityCards},
    // The same at the default rate, version 30.
    CardProfile{"3B6A00008065A20130013D72D641", &ExtendedIdentityCards},
    // The same at the default rate, version 31.
    CardProfile{"3B6A00008065A20131013D72D641", &ExtendedIdentityCards},
    // The same with TA1 95, version 30.
    CardProfile{"3B7A9500008065A20130013D72D641", &ExtendedIdentityCards},
    // The second identity family in a contactless reader: the reader's T=1 ATR around the
    // card's historical bytes, version 31.
    CardProfile{"3B8A80018065A20131013D72D641A5", &ExtendedIdentityCards},
    // The second identity family as a contactless reader names a card by the PC/SC standard
    // (RID A000000306, standard 03, card name 0001) rather than by its historical bytes.
    CardProfile{"3B8F8001804F0CA000000306030001000000006A", &ExtendedIdentityCards},
};

// The family's first ATR in the table: the one a virtual card of the family takes unless it is
// given another.
constexpr const char* FirstAtrOf(const CardFamily& family)
{
    for (const CardProfile& profile : CardProfiles) {
        if (*profile.family == family)
            return profile.atr;
    }
    return nullptr;
}

// How many file kinds the families read.
constexpr std::size_t CountCardFiles()
{
    std::size_t count = 0;
    for (std::size_t row = 0; row < CardProfiles.size(); ++row) {
        for (const CardFile& file : CardProfiles[row].family->files) {
            bool seen = false;
            for (std::size_t earlier = 0; earlier < row; ++earlier) {
                for (const CardFile& other : CardProfiles[earlier].family->files)
                    seen = seen || other.kind == file.kind;
            }
            count += seen ? 0 : 1;
        }
    }
    return count;
}

inline constexpr std::size_t CardFileCount = CountCardFiles();
