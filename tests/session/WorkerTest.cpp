// The worker's cycle: cards it does not know or cannot read, readings replaced and cancelled,
// and a machine left alone.
#include "IdentityCard.h"
#include "IdleTime.h"
#include "ReadingTest.h"
#include "ScriptedCard.h"

#include <QTimer>
#include <QtTest/QTest>

#include <QRegularExpression>

#include <atomic>
#include <memory>

namespace {

using Kind = RecordingWindow::Kind;

class Worker : public ReadingTest
{
protected:
    static void SetUpTestSuite() { StartService("127.0.0.22"); }

    void InsertIdentityCard()
    {
        card.Insert(std::make_unique<IdentityCard>(IdentityCardContent::Sample(PkiFolder())));
    }

    // The messages in the order written, from the first that starts with the text on.
    QStringList LogFrom(const QString& text) const
    {
        QStringList messages = log.Messages();
        while (!messages.isEmpty() && !messages.first().startsWith(text))
            messages.removeFirst();
        return messages;
    }
};

TEST_F(Worker, UnknownCardIsRejectedOnceUntilTakenOut)
{
    card.Insert(std::make_unique<ScriptedCard>(Hex("3B0200"), std::vector<ScriptRule>{}));
    StartReading();
    ASSERT_TRUE(WaitFor([&] {
        return window.Texts(Kind::Progress).contains(QStringLiteral("Invalid card (ATR: 3B0200)"));
    }));

    QTest::qWait(1500);
    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "INVALID_CARD"}));

    card.Remove();
    ASSERT_TRUE(WaitForStatusCount(3));
    EXPECT_EQ(window.Statuses(),
              QStringList({"WAIT_INSERT_CARD", "INVALID_CARD", "WAIT_INSERT_CARD"}));
    EXPECT_EQ(card.Commands(), QStringList());
    EXPECT_TRUE(service->Requests().empty());
}

TEST_F(Worker, CardPulledDuringTheFirstReadIsInvalidAndTheWorkerWaitsAgain)
{
    card.Insert(std::make_unique<ScriptedCard>(
        std::make_unique<IdentityCard>(IdentityCardContent::Sample(PkiFolder())),
        std::vector<ScriptRule>{ScriptRule::DropConnection("00 B0 ...")}));
    StartReading();
    ASSERT_TRUE(WaitForStatusCount(3));

    EXPECT_EQ(window.Statuses(),
              QStringList({"WAIT_INSERT_CARD", "INVALID_CARD", "WAIT_INSERT_CARD"}));
    EXPECT_TRUE(window.Texts(Kind::Progress).contains(QStringLiteral("Unable to read card")));
    EXPECT_TRUE(controller.IsReading());
    EXPECT_TRUE(service->Requests().empty());
}

TEST_F(Worker, SecondReadingStopsAndWaitsForTheFirst)
{
    StartReading();
    StartReading();
    EXPECT_TRUE(controller.IsReading());
    ASSERT_TRUE(WaitForStatusCount(1));

    const QStringList messages = LogFrom(QStringLiteral("Read eId  "));
    const QStringList cleaning = messages.filter(QStringLiteral("Cleaning"));
    EXPECT_EQ(cleaning, QStringList({"Cleaning previous read", "Cleaning thread"}));
    // The second worker reads on.
    InsertIdentityCard();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{TransactionPage()});
}

// The first worker is held in its hello, which the service answers only after a minute: the
// second reading stops it at once, its request abandoned and tried no other way, and then
// starts and reads. The second is kept waiting for the card's removal.
TEST_F(Worker, ReadingAskedWhileTheWorkerIsHeldStopsItsRequestAndStarts)
{
    AppletAnswer slowHello = AppletAnswers().hello;
    slowHello.faults.delay = std::chrono::seconds(60);
    service->SetHelloAnswer(slowHello);
    InsertIdentityCard();
    StartReading();
    ASSERT_TRUE(WaitFor([] { return service->Requests().size() == 1; }));
    service->SetHelloAnswer(
        {.type = std::string(kIdentificationRequest), .flags = {.removeCard = true}});

    StartReading();
    EXPECT_TRUE(controller.IsReading());
    // Well within the held hello's minute.
    ASSERT_TRUE(WaitFor([&] { return window.Statuses().contains("WAIT_REMOVE_CARD"); }, 10000));
    const QRegularExpression workerLines(QStringLiteral("^(Card worker started|Cleaning)"));
    EXPECT_EQ(LogFrom(QStringLiteral("Read eId  ")).filter(workerLines),
              QStringList({"Card worker started for /applet/eid", "Cleaning previous read",
                           "Cleaning thread", "Card worker started for /applet/eid"}));
    EXPECT_FALSE(log.Messages().contains(QStringLiteral("sslInet Failed, trying Curl")));
    EXPECT_EQ(service->Requests().size(), 2u);

    card.Remove();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{TransactionPage()});
}

// A third reading that comes while the second is being asked for, from an event that the
// UI thread handles meanwhile. The workers run one after the other, and the one that reads
// is the newest call's.
TEST_F(Worker, AReadingAskedDuringAnotherRequestLeavesOneWorkerWithTheNewestArguments)
{
    const QString page = QString::fromStdString(service->Url("/app/view/page.html"));
    const auto read = [&](const QString& name) {
        controller.ReadEid(page, QStringLiteral("done"), QStringLiteral("/applet/") + name, name,
                           QStringLiteral("navigator ") + name, QString(),
                           QStringLiteral("session=") + name);
    };
    read(QStringLiteral("first"));
    QTimer::singleShot(0, [&] { read(QStringLiteral("third")); });
    read(QStringLiteral("second"));
    ASSERT_TRUE(WaitFor([&] {
        return window.Texts(Kind::Script).contains(R"(third("status", "WAIT_INSERT_CARD");)");
    }));
    InsertIdentityCard();
    ASSERT_TRUE(WaitForEnd());

    const std::vector<RecordedRequest> requests = service->Requests();
    ASSERT_FALSE(requests.empty());
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.Target(), "/applet/third");
        EXPECT_EQ(request.Header("Cookie"), "session=third");
        EXPECT_EQ(request.Header("User-Agent"), "navigator third");
    }
    // Each worker's first line and its end alternate: never two at once.
    const QRegularExpression workerLines(
        QStringLiteral("^(Card worker started|Cleaning .*thread)"));
    const QStringList lines = log.Messages().filter(workerLines);
    ASSERT_FALSE(lines.isEmpty());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].startsWith(QStringLiteral("Card worker started")), i % 2 == 0)
            << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.value(lines.size() - 2), "Card worker started for /applet/third");
    EXPECT_EQ(lines.last(), "Cleaning thread");
}

TEST_F(Worker, NoStatusReachesThePageOnceCancelled)
{
    window.OnEntry([&](const RecordingWindow::Entry& entry) {
        if (entry.kind == Kind::Progress && entry.text.startsWith(QStringLiteral("Waiting")))
            controller.CancelReading();
    });
    InsertIdentityCard();
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(window.Texts(Kind::Script), QStringList());
    EXPECT_EQ(window.Texts(Kind::Progress).size(), 1);
    EXPECT_EQ(card.Commands(), QStringList());
    const QStringList messages = LogFrom(QStringLiteral("Cancel Reading"));
    EXPECT_TRUE(messages.contains(QStringLiteral("Cleaning thread")));
}

// Idle beyond 300 s the reader is not polled; at 300 s it is again.
TEST_F(Worker, MachineLeftAloneIsNotPolledUntilTheNextInput)
{
    // Shared with the source, which a worker may still call when an assertion ends the test.
    const auto idleMs = std::make_shared<std::atomic<quint32>>(301000);
    IdleTime::SetSource([idleMs] { return idleMs->load(); });
    InsertIdentityCard();
    StartReading();
    const QString sleeping = QStringLiteral("Machine is sleeping, Quillarine too");
    ASSERT_TRUE(WaitFor([&] { return window.Texts(Kind::Progress).count(sleeping) >= 3; }));
    EXPECT_EQ(card.Commands(), QStringList());
    EXPECT_EQ(window.Statuses(), QStringList{"WAIT_INSERT_CARD"});

    *idleMs = 300999;
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "READING_CARD"}));
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{TransactionPage()});
}

} // namespace
