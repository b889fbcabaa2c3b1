#pragma once

#include "Apdu.h"
#include "CardModel.h"
#include "CardProfiles.h"
#include "PendingResponse.h"

#include <filesystem>
#include <vector>

// One payment application: its identifier and the records of its first short file,
// record 1 first.
struct PaymentApplication
{
    Bytes aid;
    std::vector<Bytes> records;
};

// What a payment card holds. Every part can be changed before the card is made.
struct PaymentCardContent
{
    static inline const Bytes MaestroAid = Hex("A0 00 00 00 04 30 60");
    static constexpr const char* DefaultAtr = FirstAtrOf(PaymentCards);

    Bytes atr = Hex(DefaultAtr);
    std::vector<PaymentApplication> applications;

    // One application for each identifier, each holding the one record of
    // payment-record.bin in the data folder (a 70 7C template of 126 bytes). Throws
    // std::runtime_error when the file cannot be read.
    static PaymentCardContent Load(const std::filesystem::path& dataFolder,
                                   const std::vector<Bytes>& aids);

    // Load from the simulator's own sample data.
    static PaymentCardContent Sample(const std::vector<Bytes>& aids = {MaestroAid});
};

// A payment card: applications selected by name, answered the T=0 way (61 xx), and records
// read by number, the first try of a record answered with its length (6C xx).
class PaymentCard : public CardModel
{
public:
    explicit PaymentCard(PaymentCardContent content)
        : content_(std::move(content))
    {}

    Bytes Atr() const override { return content_.atr; }
    CardReply Respond(const Bytes& command) override;
    void Reset() override;

private:
    Bytes Select(const CommandApdu& command);
    Bytes ReadRecord(const CommandApdu& command) const;

    PaymentCardContent content_;
    const PaymentApplication* application_ = nullptr;
    PendingResponse pending_;
};
