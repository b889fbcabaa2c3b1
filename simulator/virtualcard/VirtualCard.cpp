#include "VirtualCard.h"

#include "VpcdConnection.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace {

// The control messages of the driver: one byte.
constexpr std::uint8_t PowerOff = 0;
constexpr std::uint8_t PowerOn = 1;
constexpr std::uint8_t ResetCard = 2;
constexpr std::uint8_t AtrRequest = 4;

} // namespace

VpcdSlot VpcdSlot::Number(int slot)
{
    VpcdSlot address;
    address.port = static_cast<std::uint16_t>(address.port + slot);
    return address;
}

std::string VpcdSlot::ReaderName(int slot)
{
    char name[32];
    // The number is hexadecimal: slot 10 is "Virtual PCD 00 0A".
    std::snprintf(name, sizeof name, "Virtual PCD 00 %02X", slot);
    return name;
}

VirtualCard::VirtualCard(std::unique_ptr<CardModel> model)
    : model_(std::move(model))
{}

VirtualCard::~VirtualCard()
{
    Remove();
}

void VirtualCard::Insert(int slot)
{
    Insert(VpcdSlot::Number(slot));
}

void VirtualCard::Insert(const VpcdSlot& slot)
{
    if (inserted_)
        throw std::logic_error("the card is inserted already");
    // A card pulled out by its script left its thread ended but not joined.
    if (thread_.joinable())
        thread_.join();
    // An earlier Remove left the signal raised, which would end the new thread at once. Clearing
    // has to wait until the old thread is joined.
    removal_.Clear();
    inserted_ = true;
    // std::thread keeps its own copy of slot, so Serve does not depend on the caller's object.
    thread_ = std::thread(&VirtualCard::Serve, this, slot);
}

void VirtualCard::Remove()
{
    removal_.Raise();
    if (thread_.joinable())
        thread_.join();
    inserted_ = false;
}

void VirtualCard::Serve(const VpcdSlot& slot)
{
    bool inReader = true;
    while (inReader && !removal_.WaitFor(std::chrono::milliseconds(0))) {
        try {
            VpcdConnection connection(slot.host, slot.port);
            connected_ = true;
            inReader = ServeConnection(connection);
            connected_ = false;
        } catch (const std::system_error&) {
            // Nothing listens (yet): the daemon is starting or restarting.
        }
        // The pause between attempts is also a wait for removal, so Remove need not sit out the
        // interval.
        if (inReader && removal_.WaitFor(RetryInterval))
            break;
    }
    // Every model loses its power when it leaves the reader.
    model_->Reset();
    if (!inReader)
        inserted_ = false;
}

bool VirtualCard::ServeConnection(VpcdConnection& connection)
{
    while (const auto message = connection.Receive(removal_)) {
        if (message->size() == 1) {
            switch (message->front()) {
            case PowerOff:
            case PowerOn:
            case ResetCard:
                model_->Reset();
                break;
            case AtrRequest:
                if (!connection.Send(model_->Atr()))
                    return true;
                break;
            default:
                break;
            }
            continue;
        }
        const CardReply reply = model_->Respond(*message);
        const bool removedMeanwhile = reply.delay.count() > 0 && removal_.WaitFor(reply.delay);
        if (removedMeanwhile || reply.pulled) {
            record_.Record({*message, {}});
            return false;
        }
        record_.Record({*message, reply.response});
        if (!connection.Send(reply.response))
            return true;
    }
    // The driver went away, or the card was removed.
    return !removal_.WaitFor(std::chrono::milliseconds(0));
}
