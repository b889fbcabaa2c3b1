#pragma once

#include <QString>

#include <optional>

// The card flows a worker can run, chosen by the card's ATR.
enum class CardFlow {
    Eid,
    ExtendedIdentity,
    Payment,
};

// The flow for an ATR text, by exact, case-sensitive comparison; nothing for a card that the
// client does not know.
std::optional<CardFlow> FlowForAtr(const QString& atr);

// A short name of the flow, for people reading a technician's output.
QString FlowName(CardFlow flow);
