#include "DemoReader.h"

#include "CardPresence.h"
#include "IdentityCard.h"
#include "PaymentCard.h"
#include "VirtualCard.h"

namespace {

constexpr int Slot = 0;

std::unique_ptr<CardModel> MakeCard(DemoReader::Card card, const std::filesystem::path& pkiDir)
{
    if (card == DemoReader::Card::Identity)
        return std::make_unique<IdentityCard>(IdentityCardContent::Sample(pkiDir));
    return std::make_unique<PaymentCard>(PaymentCardContent::Sample());
}

} // namespace

DemoReader::DemoReader(std::filesystem::path pkiDir)
    : pkiDir_(std::move(pkiDir))
{}

DemoReader::~DemoReader()
{
    std::lock_guard lock(mutex_);
    TakeOut();
}

void DemoReader::Put(Card card)
{
    std::lock_guard lock(mutex_);
    // Made first, so that a card whose content is missing leaves the reader as it was.
    std::unique_ptr<CardModel> model = card == Card::None ? nullptr : MakeCard(card, pkiDir_);
    TakeOut();
    if (!model)
        return;
    card_ = std::make_unique<VirtualCard>(std::move(model));
    card_->Insert(Slot);
    current_ = card;
}

DemoReader::Card DemoReader::Current() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

void DemoReader::TakeOut()
{
    if (!card_)
        return;
    card_->Remove();
    card_.reset();
    current_ = Card::None;
    // A card put in before the daemon has seen this one leave would find the slot still
    // taken, and its connection would break once the daemon notices.
    WaitForCardAbsent(VpcdSlot::ReaderName(Slot));
}

std::string_view CardName(DemoReader::Card card)
{
    switch (card) {
    case DemoReader::Card::Identity:
        return "identity";
    case DemoReader::Card::Payment:
        return "payment";
    case DemoReader::Card::None:
        break;
    }
    return "none";
}
