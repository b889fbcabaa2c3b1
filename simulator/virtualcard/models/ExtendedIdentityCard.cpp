#include "ExtendedIdentityCard.h"

#include "CardData.h"
#include "CardModelTypes.h"
#include "ElementaryFile.h"

namespace {

constexpr std::uint8_t SelectByName = 0x04;
constexpr std::uint8_t SelectChildFile = 0x02;
constexpr std::uint8_t NoResponseData = 0x0C;

std::unique_ptr<CardModel> MakeExtendedIdentityCard(const ProgramOptions& options)
{
    auto content = ExtendedIdentityCardContent::Load(options.dataFolder);
    UseAtr(content, options);
    return std::make_unique<ExtendedIdentityCard>(std::move(content));
}

const RegisteredCardModel Registration({
    .name = "extended",
    .description = "second-family identity card, applications A and B",
    .family = &ExtendedIdentityCards,
    .make = MakeExtendedIdentityCard,
});

} // namespace

ExtendedIdentityCardContent
ExtendedIdentityCardContent::Load(const std::filesystem::path& dataFolder)
{
    const auto data = [&](const char* name) { return CardData::ReadFile(dataFolder / name); };
    ExtendedIdentityCardContent content;
    content.applications = {
        {ApplicationA,
         {
             {ExtendedIdentityFile, data("extended-identity.bin")},
             {ExtendedPhotoFile, data("photo.jpg")},
             {ExtendedIdentityMoreFile, data("extended-identity-more.bin")},
             {ExtendedIdentityMoreV2File, data("extended-identity-more-v2.bin")},
         }},
        {ApplicationB, {{ExtendedAddressFile, data("extended-address.bin")}}},
    };
    return content;
}

ExtendedIdentityCardContent ExtendedIdentityCardContent::Sample()
{
    return Load(CardData::SampleFolder());
}

CardReply ExtendedIdentityCard::Respond(const Bytes& command)
{
    const auto apdu = CommandApdu::Parse(command);
    if (!apdu)
        return Response(StatusWord::WrongLength);
    switch (apdu->ins) {
    case Instruction::Select:
        return Select(*apdu);
    case Instruction::ReadBinary:
        return ReadBinary(*apdu);
    default:
        return Response(StatusWord::InstructionNotSupported);
    }
}

void ExtendedIdentityCard::Reset()
{
    application_ = nullptr;
    file_ = nullptr;
}

Bytes ExtendedIdentityCard::Select(const CommandApdu& command)
{
    if (command.p2 != NoResponseData)
        return Response(StatusWord::WrongParameters);
    if (command.le)
        return Response(StatusWord::WrongLength);
    switch (command.p1) {
    case SelectByName:
        return SelectApplication(command);
    case SelectChildFile:
        return SelectFile(command);
    default:
        return Response(StatusWord::WrongParameters);
    }
}

Bytes ExtendedIdentityCard::SelectApplication(const CommandApdu& command)
{
    const auto found = content_.applications.find(command.data);
    if (found == content_.applications.end())
        return Response(StatusWord::FileNotFound);
    application_ = &found->second;
    file_ = nullptr;
    return Response(StatusWord::Ok);
}

Bytes ExtendedIdentityCard::SelectFile(const CommandApdu& command)
{
    if (command.data.size() != 2)
        return Response(StatusWord::WrongLength);
    if (!application_)
        return Response(StatusWord::FileNotFound);
    const auto found =
        application_->find(static_cast<std::uint16_t>(command.data[0] << 8 | command.data[1]));
    if (found == application_->end())
        return Response(StatusWord::FileNotFound);
    file_ = &found->second;
    return Response(StatusWord::Ok);
}

Bytes ExtendedIdentityCard::ReadBinary(const CommandApdu& command) const
{
    if (!file_)
        return Response(StatusWord::NoCurrentFile);
    return ElementaryFile(*file_).ReadBinary(command);
}
