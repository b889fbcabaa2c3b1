#pragma once

#include <QByteArray>

#include <optional>

// The card files that TSmartCard::ReadFile reads; the value is the file's code. Codes 0 to
// 9 are selected by path on the identity card, 10 to 14 inside an application of the
// second card family.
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

// The commands that select a file: the application's SELECT first where the file lies in
// one (empty otherwise), then the file's own.
struct EidFileSelection
{
    QByteArray application;
    QByteArray file;
};

// Empty for a value outside the fifteen kinds.
std::optional<EidFileSelection> SelectionOf(EidFileKind kind);
