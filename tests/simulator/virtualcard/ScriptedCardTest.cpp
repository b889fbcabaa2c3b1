// Scripted cards: patterns, rule order, once and always, pauses, drops, and the text form.
#include "ScriptedCard.h"
#include "ScriptFile.h"

#include <gtest/gtest.h>

namespace {

// A base card that answers every command with 90 00 and counts what reaches it.
class AlwaysOk : public CardModel
{
public:
    explicit AlwaysOk(int& seen)
        : seen_(seen)
    {}
    Bytes Atr() const override { return Hex("3B 00"); }
    CardReply Respond(const Bytes&) override
    {
        ++seen_;
        return Hex("90 00");
    }
    void Reset() override {}

private:
    // Refers to a counter in the test, since the card itself is handed over to the ScriptedCard.
    // The counter has to outlive the card.
    int& seen_;
};

TEST(CommandPatternTest, MatchesWholeCommandsOrPrefixes)
{
    const struct
    {
        const char* pattern;
        const char* command;
        bool matches;
    } cases[] = {
        {"00 A4 08 0C", "00 A4 08 0C", true},
        {"00A4080C", "00 A4 08 0C", true},
        {"00 A4 08 0C", "00 A4 08 0C 06", false},
        {"00 A4 08 0C ...", "00 A4 08 0C 06 3F 00", true},
        {"00 A4 08 0C ...", "00 A4 08", false},
        {"00 B0 ?? ?? FF", "00 B0 01 FE FF", true},
        {"00 B0 ?? ?? FF", "00 B0 01 FE FE", false},
        {"...", "00", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandPattern(c.pattern).Matches(Hex(c.command)), c.matches)
            << c.pattern << " / " << c.command;
    // In turn: no pattern at all, half a byte, "..." before the end, a digit that is not
    // hexadecimal, and a single question mark.
    for (const char* invalid : {"", "00 A", "00 ... A4", "0G", "00 ?"})
        EXPECT_THROW(CommandPattern{invalid}, std::invalid_argument) << invalid;
}

TEST(ScriptedCardTest, RulesDecideInOrderBeforeTheBaseCard)
{
    int seen = 0;
    // The order matters. A pause does not end the search, so its 30 ms are added to whatever
    // answers further on. The rule for 00 B0 00 00 FF has to stand before the wider "00 B0 ...",
    // which would otherwise take that command and be used up by it.
    ScriptedCard card(std::make_unique<AlwaysOk>(seen),
                      {
                          ScriptRule::PauseFor("00 B0 ...", std::chrono::milliseconds(30)),
                          ScriptRule::AnswerWith("00 B0 00 00 FF", "6C 10"),
                          ScriptRule::AnswerWith("00 B0 ...", "6B 00").Once(),
                          ScriptRule::DropConnection("00 2A ..."),
                      });
    EXPECT_EQ(card.Atr(), Hex("3B 00"));

    // 6C forever, after the pause of the rule above it.
    for (int i = 0; i < 3; ++i) {
        // The 6C 10 rule decides each time, so the once rule below it is not reached and is still
        // unused after the loop.
        const CardReply reply = card.Respond(Hex("00 B0 00 00 FF"));
        EXPECT_EQ(reply.response, Hex("6C 10"));
        EXPECT_EQ(reply.delay, std::chrono::milliseconds(30));
    }
    // A once rule, then the base card.
    EXPECT_EQ(card.Respond(Hex("00 B0 00 10 10")).response, Hex("6B 00"));
    // Four commands so far, all answered by rules: none reached the base card.
    EXPECT_EQ(seen, 0);
    // The same command again: its once rule is spent, so the base card answers, but the pause rule
    // still matches and delays that answer.
    const CardReply fromBase = card.Respond(Hex("00 B0 00 10 10"));
    EXPECT_EQ(fromBase.response, Hex("90 00"));
    EXPECT_EQ(fromBase.delay, std::chrono::milliseconds(30));
    EXPECT_EQ(seen, 1);
    // A drop gives no response at all.
    const CardReply dropped = card.Respond(Hex("00 2A 9E 9A 01 00"));
    EXPECT_TRUE(dropped.pulled);
    EXPECT_TRUE(dropped.response.empty());
    // Unchanged, as the drop was decided without asking the base card.
    EXPECT_EQ(seen, 1);
}

TEST(ScriptedCardTest, AloneItAnswersWhatNoRuleDecidesWith6D00)
{
    // With an ATR in place of a base card, the rules stand alone. The answer "61" is a single
    // byte, less than a full status, and is passed on as written, so a script can also send
    // malformed responses.
    ScriptedCard card(Hex("3B 02 14 50"), {ScriptRule::AnswerWith("00 A4 ...", "61")});
    EXPECT_EQ(card.Atr(), Hex("3B 02 14 50"));
    EXPECT_EQ(card.Respond(Hex("00 A4 04 00 01 00")).response, Hex("61"));
    EXPECT_EQ(card.Respond(Hex("00 B0 00 00 FF")).response, Hex("6D 00"));
}

TEST(ScriptFileTest, ParsesEveryAction)
{
    // Covers the forms a line may take: a comment, an empty line, leading spaces, a CR LF ending,
    // and a last line without a line break.
    const auto rules = ScriptFile::Parse("# faults for the photo\n"
                                         "\n"
                                         "00 A4 08 0C 06 3F 00 DF 01 40 35 -> answer 6A 82 once\n"
                                         "  00 B0 ?? ?? FF -> pause 250 always\r\n"
                                         "00 B0 ... -> answer 6C10\n"
                                         "00 2A ... -> drop");
    // Six lines but four rules, as the comment and the empty line give none.
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].action, ScriptRule::Action::Answer);
    EXPECT_EQ(rules[0].answer, Hex("6A 82"));
    EXPECT_TRUE(rules[0].once);
    EXPECT_TRUE(rules[0].pattern.Matches(Hex("00 A4 08 0C 06 3F 00 DF 01 40 35")));
    EXPECT_EQ(rules[1].action, ScriptRule::Action::Pause);
    EXPECT_EQ(rules[1].pause, std::chrono::milliseconds(250));
    // This line says "always" and the next rule says nothing; both mean that the rule is not used
    // up.
    EXPECT_FALSE(rules[1].once);
    EXPECT_EQ(rules[2].answer, Hex("6C 10"));
    EXPECT_FALSE(rules[2].once);
    EXPECT_EQ(rules[3].action, ScriptRule::Action::Drop);
    EXPECT_TRUE(rules[3].pattern.Matches(Hex("00 2A 9E 9A 21")));
}

TEST(ScriptFileTest, NamesTheLineThatIsNotARule)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"00 A4 ... answer 90 00", "script line 1: no \"->\""},
        {"# ok\n00 A4 ... ->", "script line 2: no action"},
        {"00 A4 ... -> answer", "script line 1: unknown action \"answer\""},
        {"00 A4 ... -> answer 9", "script line 1: not hexadecimal"},
        {"00 A4 ... -> pause soon", "script line 1: not a number"},
        {"00 A4 ... -> drop 3", "script line 1: unknown action \"drop\""},
        {"\n\n00 Z4 -> drop", "script line 3: not a command pattern"},
        {"00 A4 -> shout", "script line 1: unknown action \"shout\""},
    };
    for (const auto& c : cases) {
        try {
            ScriptFile::Parse(c.text);
            // Reached only when Parse did not throw. An exception of another type is not caught
            // below and fails the test through GoogleTest.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
