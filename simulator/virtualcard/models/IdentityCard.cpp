#include "IdentityCard.h"

#include "CardData.h"
#include "CardModelTypes.h"
#include "ElementaryFile.h"
#include "PinBlock.h"

#include <stdexcept>

namespace {

constexpr std::uint16_t MasterFile = 0x3F00;
constexpr std::uint8_t SelectByPath = 0x08;
constexpr std::uint8_t NoResponseData = 0x0C;
constexpr std::uint8_t PinReference = 0x01;
constexpr std::size_t PinBlockLength = 8;

// The environment for the authentication key: algorithm 01, private key 82.
const Bytes AuthenticationEnvironment = Hex("04 80 01 84 82");
constexpr std::uint8_t SetForSigning = 0x41;
constexpr std::uint8_t DigitalSignatureTemplate = 0xB6;
constexpr std::uint8_t ComputeDigitalSignature = 0x9E;
constexpr std::uint8_t DataToSign = 0x9A;

std::uint16_t Word(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::unique_ptr<CardModel> MakeIdentityCard(const ProgramOptions& options)
{
    auto content = IdentityCardContent::Load(options.dataFolder, options.pkiFolder);
    UseAtr(content, options);
    if (options.pin)
        content.pin = *options.pin;
    return std::make_unique<IdentityCard>(std::move(content));
}

void NeedsPki(const ProgramOptions& options)
{
    if (options.pkiFolder.empty())
        throw std::invalid_argument("the identity card needs --pki");
}

const RegisteredCardModel Registration({
    .name = "identity",
    .description = "path-selected files, PIN and authentication key",
    .family = &IdentityCards,
    .make = MakeIdentityCard,
    .check = NeedsPki,
});

} // namespace

IdentityCardContent IdentityCardContent::Load(const std::filesystem::path& dataFolder,
                                              const std::filesystem::path& pkiFolder)
{
    IdentityCardContent content;
    const auto data = [&](const char* name) { return CardData::ReadFile(dataFolder / name); };
    const auto pki = [&](const char* name) { return CardData::ReadFile(pkiFolder / name); };
    content.files = {
        {IdentityFile, data("identity.bin")},
        {IdentitySignatureFile, data("identity-signature.bin")},
        {AddressFile, data("address.bin")},
        {AddressSignatureFile, data("address-signature.bin")},
        {PhotoFile, data("photo.jpg")},
        {AuthenticationCertificateFile, pki("card-auth.der")},
        {CaCertificateFile, pki("card-ca.der")},
        {RootCaCertificateFile, pki("card-root-ca.der")},
        {NationalRegistryCertificateFile, pki("card-national-registry.der")},
    };
    content.authenticationKey = RsaSigner::FromPemFile(pkiFolder / "card-auth.key");
    return content;
}

IdentityCardContent IdentityCardContent::Sample(const std::filesystem::path& pkiFolder)
{
    return Load(CardData::SampleFolder(), pkiFolder);
}

IdentityCard::IdentityCard(IdentityCardContent content)
    : content_(std::move(content))
    , pinBlock_(PinBlock(content_.pin))
{}

CardReply IdentityCard::Respond(const Bytes& command)
{
    const auto apdu = CommandApdu::Parse(command);
    if (!apdu)
        return Response(StatusWord::WrongLength);
    pending_.Expire(*apdu);
    switch (apdu->ins) {
    case Instruction::Select:
        return Select(*apdu);
    case Instruction::ReadBinary:
        return ReadBinary(*apdu);
    case Instruction::Verify:
        return Verify(*apdu);
    case Instruction::ManageSecurityEnvironment:
        return ManageSecurityEnvironment(*apdu);
    case Instruction::PerformSecurityOperation:
        return ComputeSignature(*apdu);
    case Instruction::GetResponse:
        return pending_.Fetch(*apdu);
    default:
        return Response(StatusWord::InstructionNotSupported);
    }
}

void IdentityCard::Reset()
{
    selected_.reset();
    pinVerified_ = false;
    keySelected_ = false;
    pending_.Clear();
}

Bytes IdentityCard::Select(const CommandApdu& command)
{
    if (command.p1 != SelectByPath || command.p2 != NoResponseData)
        return Response(StatusWord::WrongParameters);
    if (command.data.size() != 6 || command.le)
        return Response(StatusWord::WrongLength);
    const IdentityFilePath path{Word(command.data, 2), Word(command.data, 4)};
    if (Word(command.data, 0) != MasterFile || !content_.files.contains(path))
        return Response(StatusWord::FileNotFound);
    selected_ = path;
    return Response(StatusWord::Ok);
}

Bytes IdentityCard::ReadBinary(const CommandApdu& command) const
{
    if (!selected_)
        return Response(StatusWord::NoCurrentFile);
    return ElementaryFile(content_.files.at(*selected_)).ReadBinary(command);
}

Bytes IdentityCard::Verify(const CommandApdu& command)
{
    if (command.p1 != 0 || command.p2 != PinReference)
        return Response(StatusWord::WrongParameters);
    if (command.data.size() != PinBlockLength || command.le)
        return Response(StatusWord::WrongLength);
    if (triesLeft_ == 0)
        return Response(StatusWord::PinBlocked);
    if (command.data != pinBlock_) {
        pinVerified_ = false;
        --triesLeft_;
        return Response(StatusWord::TriesLeft(triesLeft_));
    }
    triesLeft_ = PinTries;
    pinVerified_ = true;
    return Response(StatusWord::Ok);
}

Bytes IdentityCard::ManageSecurityEnvironment(const CommandApdu& command)
{
    if (command.p1 != SetForSigning || command.p2 != DigitalSignatureTemplate)
        return Response(StatusWord::WrongParameters);
    if (command.data != AuthenticationEnvironment)
        return Response(StatusWord::WrongData);
    if (!content_.authenticationKey)
        return Response(StatusWord::ReferenceNotFound);
    keySelected_ = true;
    return Response(StatusWord::Ok);
}

Bytes IdentityCard::ComputeSignature(const CommandApdu& command)
{
    if (command.p1 != ComputeDigitalSignature || command.p2 != DataToSign)
        return Response(StatusWord::WrongParameters);
    if (!pinVerified_)
        return Response(StatusWord::SecurityNotSatisfied);
    if (!keySelected_)
        return Response(StatusWord::ConditionsNotSatisfied);
    if (command.data.empty())
        return Response(StatusWord::WrongLength);
    try {
        return Response(pending_.Offer(content_.authenticationKey->Sign(command.data)));
    } catch (const std::runtime_error&) {
        return Response(StatusWord::WrongData);
    }
}
