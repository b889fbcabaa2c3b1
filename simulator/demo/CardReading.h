#pragma once

#include "AppletCounterpart.h"

#include <string>
#include <vector>

// What the demo's transaction page shows of the card the service last accepted, decoded from
// the files the card gave: an identity card's identity and address files, or the records of
// a payment card, which travel in the identity file's place.
struct CardReading
{
    struct Detail
    {
        std::string label{};
        std::string value{};

        bool operator==(const Detail&) const = default;
    };

    std::string card = "unknown"; // "identity", "payment" or "unknown"
    std::string holder{};         // the name as the page greets the holder
    std::vector<Detail> details{};
    bool photo = false;

    bool operator==(const CardReading&) const = default;
};

CardReading DecodeCardReading(const HolderFiles& files);

// {"card":"identity","holder":"...","details":[{"label":"...","value":"..."}],"photo":true}.
// The card's text is written as JSON strings only: bytes that are not UTF-8 become U+FFFD,
// and the characters that mean something to HTML are escaped as well.
std::string ToJson(const CardReading& reading);
