/*
 * Builds script rules, one function for each kind of action, setting only the fields that action
 * uses.
 */
#include "ScriptRule.h"

ScriptRule ScriptRule::AnswerWith(std::string_view pattern, std::string_view answerHex)
{
    return ScriptRule{
        .pattern = CommandPattern(pattern), .action = Action::Answer, .answer = Hex(answerHex)};
}

ScriptRule ScriptRule::PauseFor(std::string_view pattern, std::chrono::milliseconds duration)
{
    return ScriptRule{
        .pattern = CommandPattern(pattern), .action = Action::Pause, .pause = duration};
}

ScriptRule ScriptRule::DropConnection(std::string_view pattern)
{
    return ScriptRule{.pattern = CommandPattern(pattern), .action = Action::Drop};
}

// Changes a copy, so the rule it is called on keeps its setting and calls can be chained on a new
// rule.
ScriptRule ScriptRule::Once() const
{
    ScriptRule rule = *this;
    rule.once = true;
    return rule;
}
