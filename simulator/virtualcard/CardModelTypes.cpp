#include "CardModelTypes.h"

#include <algorithm>
#include <tuple>

namespace {

// Filled while the program's statics are made, before anything reads it.
std::vector<CardModelType>& Types()
{
    static std::vector<CardModelType> types;
    return types;
}

bool IsDefault(const CardModelType& type)
{
    return type.family == CardProfiles.front().family;
}

} // namespace

RegisteredCardModel::RegisteredCardModel(const CardModelType& type)
{
    std::vector<CardModelType>& types = Types();
    const auto listedBefore = [](const CardModelType& a, const CardModelType& b) {
        return std::tuple(!IsDefault(a), a.name) < std::tuple(!IsDefault(b), b.name);
    };
    types.insert(std::upper_bound(types.begin(), types.end(), type, listedBefore), type);
}

namespace CardModelTypes {

const std::vector<CardModelType>& All()
{
    return Types();
}

const CardModelType* Named(std::string_view name)
{
    const auto found = std::ranges::find(Types(), name, &CardModelType::name);
    return found == Types().end() ? nullptr : &*found;
}

} // namespace CardModelTypes
