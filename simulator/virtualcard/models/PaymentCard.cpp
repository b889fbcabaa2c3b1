#include "PaymentCard.h"

#include "CardData.h"
#include "CardModelTypes.h"

#include <algorithm>

namespace {

constexpr std::uint8_t SelectByName = 0x04;
constexpr std::uint8_t FirstOccurrence = 0x00;
// P2 of READ RECORD: short file 1, P1 holds a record number.
constexpr std::uint8_t RecordOfFirstFile = 0x0C;

// The control information the card answers a selection with: the application's name in
// a file control information template.
Bytes ControlInformation(const Bytes& aid)
{
    const Bytes proprietary = Hex("A5 03 87 01 01");
    const Bytes name = Concat({{0x84, static_cast<std::uint8_t>(aid.size())}, aid});
    return Concat(
        {{0x6F, static_cast<std::uint8_t>(name.size() + proprietary.size())}, name, proprietary});
}

std::unique_ptr<CardModel> MakePaymentCard(const ProgramOptions& options)
{
    auto content = PaymentCardContent::Load(
        options.dataFolder,
        options.aids.empty() ? std::vector<Bytes>{PaymentCardContent::MaestroAid} : options.aids);
    UseAtr(content, options);
    return std::make_unique<PaymentCard>(std::move(content));
}

const RegisteredCardModel Registration({
    .name = "payment",
    .description = "payment applications and records",
    .family = &PaymentCards,
    .make = MakePaymentCard,
});

} // namespace

PaymentCardContent PaymentCardContent::Load(const std::filesystem::path& dataFolder,
                                            const std::vector<Bytes>& aids)
{
    const Bytes record = CardData::ReadFile(dataFolder / "payment-record.bin");
    PaymentCardContent content;
    for (const Bytes& aid : aids)
        content.applications.push_back({aid, {record}});
    return content;
}

PaymentCardContent PaymentCardContent::Sample(const std::vector<Bytes>& aids)
{
    return Load(CardData::SampleFolder(), aids);
}

CardReply PaymentCard::Respond(const Bytes& command)
{
    const auto apdu = CommandApdu::Parse(command);
    if (!apdu)
        return Response(StatusWord::WrongLength);
    pending_.Expire(*apdu);
    switch (apdu->ins) {
    case Instruction::Select:
        return Select(*apdu);
    case Instruction::ReadRecord:
        return ReadRecord(*apdu);
    case Instruction::GetResponse:
        return pending_.Fetch(*apdu);
    default:
        return Response(StatusWord::InstructionNotSupported);
    }
}

void PaymentCard::Reset()
{
    application_ = nullptr;
    pending_.Clear();
}

Bytes PaymentCard::Select(const CommandApdu& command)
{
    if (command.p1 != SelectByName || command.p2 != FirstOccurrence)
        return Response(StatusWord::WrongParameters);
    const auto found = std::find_if(
        content_.applications.begin(), content_.applications.end(),
        [&](const PaymentApplication& application) { return application.aid == command.data; });
    if (found == content_.applications.end())
        return Response(StatusWord::FileNotFound);
    application_ = &*found;
    return Response(pending_.Offer(ControlInformation(found->aid)));
}

Bytes PaymentCard::ReadRecord(const CommandApdu& command) const
{
    if (command.p2 != RecordOfFirstFile)
        return Response(StatusWord::WrongParameters);
    if (!application_)
        return Response(StatusWord::ConditionsNotSatisfied);
    const std::size_t number = command.p1;
    if (number == 0 || number > application_->records.size())
        return Response(StatusWord::RecordNotFound);
    const Bytes& record = application_->records[number - 1];
    if (!command.le || static_cast<std::size_t>(*command.le) != record.size())
        return Response(StatusWord::CorrectLength(record.size()));
    return Response(StatusWord::Ok, record);
}
