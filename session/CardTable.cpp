/*
 * Finds the flow for a card by a linear search over a fixed table of ATR texts, and gives each
 * flow its short name.
 */
#include "CardTable.h"

#include <QString>

#include <array>
#include <utility>

namespace {

// The 9 must match the rows: an extra row does not compile, while a missing one leaves an entry
// with empty text and flow Eid, which an empty ATR would match.
constexpr std::array<std::pair<QLatin1String, CardFlow>, 9> Cards{{
    {QLatin1String("3B9813400AA503010101AD1311"), CardFlow::Eid},
    {QLatin1String("3B781800FF4A434F5076323431"), CardFlow::Eid},
    {QLatin1String("3B67000000000000009000"), CardFlow::Payment},
    {QLatin1String("3B7A9500008065A20131013D72D641"), CardFlow::ExtendedIdentity},
    {QLatin1String("3B6A00008065A20130013D72D641"), CardFlow::ExtendedIdentity},
    {QLatin1String("3B6A00008065A20131013D72D641"), CardFlow::ExtendedIdentity},
    {QLatin1String("3B7A9500008065A20130013D72D641"), CardFlow::ExtendedIdentity},
    {QLatin1String("3B8A80018065A20131013D72D641A5"), CardFlow::ExtendedIdentity},
    {QLatin1String("3B8F8001804F0CA000000306030001000000006A"), CardFlow::ExtendedIdentity},
}};

} // namespace

std::optional<CardFlow> FlowForAtr(const QString& atr)
{
    for (const auto& [cardAtr, flow] : Cards) {
        if (atr.compare(cardAtr, Qt::CaseSensitive) == 0)
            return flow;
    }
    return std::nullopt;
}

QString FlowName(CardFlow flow)
{
    switch (flow) {
    case CardFlow::Eid:
        return QStringLiteral("eid");
    case CardFlow::ExtendedIdentity:
        return QStringLiteral("extended-identity");
    case CardFlow::Payment:
        return QStringLiteral("payment");
    }
    // Reached only by a value outside the enumerators; without a default label, a compiler can
    // warn of one left out.
    return {};
}
