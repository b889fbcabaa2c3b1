#pragma once

#include "CardModel.h"
#include "ScriptRule.h"

#include <memory>
#include <vector>

// A card whose answers follow script rules, checked in order before a base card: the first
// answering or dropping rule decides; pauses on the way add up. A command that no rule
// decides goes to the base card, or, for a scripted card alone, is answered 6D 00. The base
// card does not see the commands that a rule answers.
class ScriptedCard : public CardModel
{
public:
    ScriptedCard(std::unique_ptr<CardModel> base, std::vector<ScriptRule> rules);
    ScriptedCard(Bytes atr, std::vector<ScriptRule> rules);

    Bytes Atr() const override;
    CardReply Respond(const Bytes& command) override;
    void Reset() override;

private:
    std::unique_ptr<CardModel> base_;
    Bytes atr_;
    std::vector<ScriptRule> rules_;
    // Rules that applied once stay spent across resets: a script runs once per card.
    std::vector<bool> spent_;
};
