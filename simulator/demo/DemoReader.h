#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

class VirtualCard;

// The first reader of the vpcd driver as the demo's visitor handles it: one of the sample
// cards goes in, or the card comes out. Safe to use from any thread.
class DemoReader
{
public:
    enum class Card { None, Identity, Payment };

    // The identity card's certificates and key come from the test PKI folder.
    explicit DemoReader(std::filesystem::path pkiDir);
    // Takes the card out.
    ~DemoReader();
    DemoReader(const DemoReader&) = delete;
    DemoReader& operator=(const DemoReader&) = delete;

    // Takes out the card that is in, once the PC/SC daemon has seen it go, then puts this one
    // in (none: only takes it out). Throws std::runtime_error when the card's content cannot
    // be loaded.
    void Put(Card card);
    Card Current() const;

private:
    void TakeOut();

    const std::filesystem::path pkiDir_;
    mutable std::mutex mutex_;
    Card current_ = Card::None;
    std::unique_ptr<VirtualCard> card_;
};

std::string_view CardName(DemoReader::Card card);
