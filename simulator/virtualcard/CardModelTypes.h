#pragma once

#include "CardModel.h"
#include "CardProfiles.h"
#include "ProgramOptions.h"

#include <memory>
#include <string_view>
#include <vector>

// A card model that quillarine-virtual-card serves by its name. Each model's own source
// registers its type (a RegisteredCardModel at namespace scope), so that a model comes and goes
// without an edit of the program; a program that lists the types links this library whole.
struct CardModelType
{
    // Its --model name.
    std::string_view name;
    // What --help says of it, in parentheses after its name.
    std::string_view description;
    // The family of the card table it plays: its default ATR is one of the family's rows.
    const CardFamily* family;
    // The card, its content loaded as the options say. Throws std::runtime_error or
    // std::invalid_argument with a message for the user.
    std::unique_ptr<CardModel> (*make)(const ProgramOptions& options);
    // Throws std::invalid_argument with a message for the user when the options lack what the
    // model needs; none for a model that takes any.
    void (*check)(const ProgramOptions& options) = nullptr;
};

namespace CardModelTypes {

// Every registered type: first the default, the one that plays the card table's first family,
// then the others by name.
const std::vector<CardModelType>& All();

// Nothing for a name no type has.
const CardModelType* Named(std::string_view name);

} // namespace CardModelTypes

// Adds its type to the registered ones as the program starts.
class RegisteredCardModel
{
public:
    explicit RegisteredCardModel(const CardModelType& type);
};

// The ATR of the command line in place of the content's own, when it gives one.
template <typename Content>
void UseAtr(Content& content, const ProgramOptions& options)
{
    if (options.atr)
        content.atr = *options.atr;
}
