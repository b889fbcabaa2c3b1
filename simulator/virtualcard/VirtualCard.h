#pragma once

#include "CardModel.h"
#include "ExchangeRecord.h"
#include "WakeSignal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class VpcdConnection;

// Where a vpcd driver listens for its card. Slot n listens on port 35963 + n of the local
// host and appears to PC/SC as the reader "Virtual PCD 00 0n".
struct VpcdSlot
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 35963;

    static VpcdSlot Number(int slot);
    static std::string ReaderName(int slot);
};

// A card model in a virtual reader: inserting connects it to the vpcd driver of a slot and
// serves the driver on a thread of its own, removing disconnects it. While inserted it
// keeps coming back: when the driver goes away (the PC/SC daemon restarts), it connects
// again as soon as the driver listens again. A card that a script pulls out stays out until
// inserted again. Every exchange is recorded before its response goes out, so the record
// is complete by the time the reader's caller has the response.
//
//     VirtualCard card(std::make_unique<IdentityCard>(IdentityCardContent::Sample(pki)));
//     card.Insert(0);
//     ... talk to the reader "Virtual PCD 00 00" ...
//     EXPECT_EQ(card.Commands(), expected);
//     card.Remove();
class VirtualCard
{
public:
    // How long the card waits before it tries a driver that cannot be reached again.
    static constexpr std::chrono::milliseconds RetryInterval{200};

    explicit VirtualCard(std::unique_ptr<CardModel> model);
    // Removes the card.
    ~VirtualCard();
    VirtualCard(const VirtualCard&) = delete;
    VirtualCard& operator=(const VirtualCard&) = delete;

    // Returns at once; the card is in the reader once the driver has accepted it (see
    // WaitForCardPresent). Throws std::logic_error when the card is inserted already.
    void Insert(int slot);
    void Insert(const VpcdSlot& slot);

    // Disconnects and waits until the card's thread has ended. Does nothing when the card
    // is not inserted.
    void Remove();

    // Between Insert and Remove, unless a script pulled the card out.
    bool IsInserted() const { return inserted_; }
    // Connected to the driver right now.
    bool IsConnected() const { return connected_; }

    std::vector<Exchange> Exchanges() const { return record_.Exchanges(); }
    // The commands of Exchanges, in order.
    std::vector<Bytes> Commands() const { return record_.Commands(); }
    void ClearExchanges() { record_.Clear(); }

    // Called on the card's thread with every exchange, after it is recorded. Set it before
    // the card is inserted.
    void OnExchange(std::function<void(const Exchange&)> listener)
    {
        record_.OnExchange(std::move(listener));
    }

private:
    void Serve(const VpcdSlot& slot);
    // False when the card leaves the reader for good (removed or pulled out).
    bool ServeConnection(VpcdConnection& connection);

    std::unique_ptr<CardModel> model_;
    std::thread thread_;
    WakeSignal removal_;
    std::atomic<bool> inserted_ = false;
    std::atomic<bool> connected_ = false;
    ExchangeRecord record_;
};
