#pragma once

#include "CommandPattern.h"

#include <chrono>
#include <string_view>

// One rule of a scripted card: for the commands its pattern matches, answer given bytes,
// pause before going on, or be pulled out of the reader. A rule applies always, or once.
struct ScriptRule
{
    enum class Action { Answer, Pause, Drop };

    CommandPattern pattern;
    Action action = Action::Answer;
    // What Answer answers: a status word, data and a status word, or even a single byte.
    Bytes answer{};
    // How long Pause waits before the next rules, or the base card, answer.
    std::chrono::milliseconds pause{0};
    bool once = false;

    static ScriptRule AnswerWith(std::string_view pattern, std::string_view answerHex);
    static ScriptRule PauseFor(std::string_view pattern, std::chrono::milliseconds duration);
    static ScriptRule DropConnection(std::string_view pattern);

    // The same rule, spent after its first use.
    ScriptRule Once() const;
};
