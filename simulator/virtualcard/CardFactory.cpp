/*
 * Turns the program options into a card model. MakeBaseCard loads the content of the chosen model
 * and applies the overrides from the options, then MakeCard puts a ScriptedCard around the result
 * when a script file is given.
 */
#include "CardFactory.h"

#include "ExtendedIdentityCard.h"
#include "IdentityCard.h"
#include "PaymentCard.h"
#include "ScriptFile.h"
#include "ScriptedCard.h"

namespace {

template <typename Content>
void UseAtr(Content& content, const ProgramOptions& options)
{
    // Without an ATR in the options, the content keeps its own.
    if (options.atr)
        content.atr = *options.atr;
}

std::unique_ptr<CardModel> MakeBaseCard(const ProgramOptions& options)
{
    switch (options.model) {
    case ProgramOptions::Model::Identity: {
        auto content = IdentityCardContent::Load(options.dataFolder, options.pkiFolder);
        UseAtr(content, options);
        if (options.pin)
            content.pin = *options.pin;
        return std::make_unique<IdentityCard>(std::move(content));
    }
    case ProgramOptions::Model::Extended: {
        auto content = ExtendedIdentityCardContent::Load(options.dataFolder);
        UseAtr(content, options);
        return std::make_unique<ExtendedIdentityCard>(std::move(content));
    }
    case ProgramOptions::Model::Payment: {
        // An empty AID list means a card with the Maestro AID alone; otherwise the given list
        // replaces it.
        auto content = PaymentCardContent::Load(
            options.dataFolder, options.aids.empty()
                                    ? std::vector<Bytes>{PaymentCardContent::MaestroAid}
                                    : options.aids);
        UseAtr(content, options);
        return std::make_unique<PaymentCard>(std::move(content));
    }
    // A script model has no built-in behaviour, so the null result tells MakeCard that there is no
    // base card.
    case ProgramOptions::Model::Script:
        break;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<CardModel> MakeCard(const ProgramOptions& options)
{
    auto base = MakeBaseCard(options);
    if (options.scriptFile.empty())
        return base;
    auto rules = ScriptFile::Load(options.scriptFile);
    // With no base card to supply an ATR, options.atr must be set here.
    if (!base)
        return std::make_unique<ScriptedCard>(*options.atr, std::move(rules));
    return std::make_unique<ScriptedCard>(std::move(base), std::move(rules));
}
