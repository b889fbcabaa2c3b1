// The virtual card's script files. The input is a script, then, after a byte FF, a command.
// Properties: a script that is not one is refused with std::invalid_argument and nothing
// else; a card that follows a script answers the command as the first rule that decides it
// says (its answer, or pulled out), after the pauses of the rules on the way, and the base
// card's 6D 00 when none does.
#include "FuzzInput.h"
#include "ScriptFile.h"
#include "ScriptedCard.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayList parts = InputParts(data, size, 2);
    std::vector<ScriptRule> rules;
    try {
        rules = ScriptFile::Parse(std::string_view(parts.at(0).constData(),
                                                   static_cast<std::size_t>(parts.at(0).size())));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    const Bytes command(parts.at(1).begin(), parts.at(1).end());

    std::chrono::milliseconds pauses{0};
    const ScriptRule* decides = nullptr;
    for (const ScriptRule& rule : rules) {
        FUZZ_CHECK(rule.pause.count() >= 0);
        if (!rule.pattern.Matches(command))
            continue;
        if (rule.action != ScriptRule::Action::Pause) {
            decides = &rule;
            break;
        }
        pauses += rule.pause;
    }

    ScriptedCard card(Bytes{0x3B, 0x00}, rules);
    const CardReply reply = card.Respond(command);
    FUZZ_CHECK(reply.delay == pauses);
    if (!decides)
        FUZZ_CHECK(!reply.pulled && reply.response == (Bytes{0x6D, 0x00}));
    else if (decides->action == ScriptRule::Action::Drop)
        FUZZ_CHECK(reply.pulled);
    else
        FUZZ_CHECK(!reply.pulled && reply.response == decides->answer);
    return 0;
}
