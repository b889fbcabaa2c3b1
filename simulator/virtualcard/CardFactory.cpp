#include "CardFactory.h"

#include "CardModelTypes.h"
#include "ScriptFile.h"
#include "ScriptedCard.h"

std::unique_ptr<CardModel> MakeCard(const ProgramOptions& options)
{
    auto base = options.model ? options.model->make(options) : nullptr;
    if (options.scriptFile.empty())
        return base;
    auto rules = ScriptFile::Load(options.scriptFile);
    if (!base)
        return std::make_unique<ScriptedCard>(*options.atr, std::move(rules));
    return std::make_unique<ScriptedCard>(std::move(base), std::move(rules));
}
