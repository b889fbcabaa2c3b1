/*
 * Drives a PageLogBudget through timed steps and compares the entries that reach the debug log
 * with those expected. A step sets the log's clock, then logs a number of entries or ends the
 * hour, either if it is due or at once. Entries past the budget are dropped, and a line with their
 * number follows when the hour ends.
 */
#include "PageLogBudget.h"
#include "TestDebugLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

// Log: count entries of about 250 bytes each, numbered on from the case's last one.
enum class Action { Log, EndDue, EndNow };

// The second counts from the start of the test, not from the step before, and may be negative for
// a clock set back. The count matters for Log alone.
struct Step
{
    qint64 second;
    Action action;
    int count = 1;
};

struct BudgetCase
{
    const char* name;
    std::vector<Step> steps;
    // Entries by their number, "entry N".
    Messages written;
};

void PrintTo(const BudgetCase& budgetCase, std::ostream* out)
{
    *out << budgetCase.name;
}

// A budget that three such entries cross: 250-byte lines, whatever the ids' lengths.
constexpr qsizetype ThreeEntries = 600;
// The bar marks where the entry's number ends and the filler begins. Two entries come to about 500
// bytes, under the budget of 600, so a third is still written; it brings the sum to about 750 and
// the fourth is dropped.
const QString Padding = QStringLiteral("|") + QString(200, QLatin1Char('x'));

class PageLogBudgetTest : public testing::TestWithParam<BudgetCase>
{
protected:
    // Cuts each message at the bar. The line about dropped entries has no bar and comes through
    // whole.
    Messages Written() const
    {
        Messages messages;
        for (const QString& message : log.Messages())
            messages.push_back(message.section(QLatin1Char('|'), 0, 0).toStdString());
        return messages;
    }

    const QDateTime start{QDate(2014, 2, 14), QTime(9, 5, 7)};
    TestDebugLog log{start};
};

TEST_P(PageLogBudgetTest, WritesWhatTheHourAffordsAndThenHowMuchItDropped)
{
    PageLogBudget budget(ThreeEntries);
    // Dropped entries are numbered too, so after five entries, three of them written, the next one
    // is "entry 6".
    int entry = 0;
    for (const Step& step : GetParam().steps) {
        log.now = start.addSecs(step.second);
        if (step.action == Action::EndDue)
            budget.EndHour(PageLogBudget::Ending::Due);
        else if (step.action == Action::EndNow)
            budget.EndHour(PageLogBudget::Ending::Now);
        for (int i = 0; step.action == Action::Log && i < step.count; ++i)
            budget.Log(QStringLiteral("entry %1").arg(++entry) + Padding);
    }
    EXPECT_EQ(Written(), GetParam().written);
}

const char* const TwoDropped = "Page entries dropped: 2 in the last hour";

// An hour is over at 3600 seconds, not at 3599. It runs from its first entry: one at 5000 ends at
// 8600. When an entry itself ends the hour, the line about the dropped ones comes before it. With
// nothing dropped, no such line is written.
INSTANTIATE_TEST_SUITE_P(
    Hours, PageLogBudgetTest,
    testing::Values(
        BudgetCase{"UnderTheBudget",
                   {{0, Action::Log, 3}, {3600, Action::EndDue}},
                   {"entry 1", "entry 2", "entry 3"}},
        BudgetCase{"PastTheBudgetTheHoursEndSaysHowManyWereDropped",
                   {{0, Action::Log, 2}, {1800, Action::Log, 3}, {3600, Action::EndDue}},
                   {"entry 1", "entry 2", "entry 3", TwoDropped}},
        BudgetCase{"NothingIsSaidBeforeTheHourIsOver",
                   {{0, Action::Log, 5}, {3599, Action::EndDue}},
                   {"entry 1", "entry 2", "entry 3"}},
        BudgetCase{"AnEntryOfTheNextHourEndsTheHourAndHasABudgetAgain",
                   {{0, Action::Log, 5}, {3600, Action::Log, 4}, {7200, Action::EndDue}},
                   {"entry 1", "entry 2", "entry 3", TwoDropped, "entry 6", "entry 7", "entry 8",
                    "Page entries dropped: 1 in the last hour"}},
        BudgetCase{"TheNextHourStartsWithItsFirstEntry",
                   {{0, Action::Log, 5},
                    {3600, Action::EndDue},
                    {5000, Action::Log, 5},
                    {8599, Action::EndDue},
                    {8600, Action::EndDue}},
                   {"entry 1", "entry 2", "entry 3", TwoDropped, "entry 6", "entry 7", "entry 8",
                    TwoDropped}},
        BudgetCase{"EndingNowSaysItAtOnce",
                   {{0, Action::Log, 5}, {10, Action::EndNow}, {11, Action::Log}},
                   {"entry 1", "entry 2", "entry 3", TwoDropped, "entry 6"}},
        BudgetCase{"AClockSetBackEndsTheHour",
                   {{0, Action::Log, 5}, {-60, Action::Log}},
                   {"entry 1", "entry 2", "entry 3", TwoDropped, "entry 6"}}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

// A page that repeats itself writes nothing after the first, and spends nothing either.
TEST_F(PageLogBudgetTest, AnEntryThatIsNotWrittenCostsNothing)
{
    PageLogBudget budget(ThreeEntries);
    const QString repeated = QStringLiteral("entry 1") + Padding;
    // The log writes the first of these and drops nine as repeats. If each cost its 250 bytes, the
    // budget would be spent by the third and entries 2 and 3 would be missing.
    for (int i = 0; i < 10; ++i)
        budget.Log(repeated);
    budget.Log(QStringLiteral("entry 2") + Padding);
    budget.Log(QStringLiteral("entry 3") + Padding);
    EXPECT_EQ(Written(), Messages({"entry 1", "entry 2", "entry 3"}));
}

} // namespace
