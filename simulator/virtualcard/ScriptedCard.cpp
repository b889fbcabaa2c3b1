/*
 * Runs each command through the script rules in order and falls back to the base card, with a flag
 * per rule remembering which one-time rules are used up.
 */
#include "ScriptedCard.h"

#include "Apdu.h"

// spent_ takes its size from rules_, since the parameter is already moved from; this relies on
// rules_ being declared before spent_.
ScriptedCard::ScriptedCard(std::unique_ptr<CardModel> base, std::vector<ScriptRule> rules)
    : base_(std::move(base))
    , rules_(std::move(rules))
    , spent_(rules_.size(), false)
{}

ScriptedCard::ScriptedCard(Bytes atr, std::vector<ScriptRule> rules)
    : atr_(std::move(atr))
    , rules_(std::move(rules))
    , spent_(rules_.size(), false)
{}

Bytes ScriptedCard::Atr() const
{
    return base_ ? base_->Atr() : atr_;
}

CardReply ScriptedCard::Respond(const Bytes& command)
{
    std::chrono::milliseconds delay{0};
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const ScriptRule& rule = rules_[i];
        if (spent_[i] || !rule.pattern.Matches(command))
            continue;
        // A one-time pause is spent here even though a later rule or the base card gives the
        // answer.
        spent_[i] = rule.once;
        CardReply reply;
        switch (rule.action) {
        case ScriptRule::Action::Pause:
            delay += rule.pause;
            continue;
        case ScriptRule::Action::Answer:
            reply = rule.answer;
            break;
        case ScriptRule::Action::Drop:
            reply = CardReply::Pulled();
            break;
        }
        // Pauses of 100 ms and 50 ms ahead of an answering rule delay its reply by 150 ms.
        reply.delay += delay;
        return reply;
    }
    CardReply reply =
        base_ ? base_->Respond(command) : CardReply(Response(StatusWord::InstructionNotSupported));
    reply.delay += delay;
    return reply;
}

void ScriptedCard::Reset()
{
    if (base_)
        base_->Reset();
}
