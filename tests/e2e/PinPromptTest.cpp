// The PIN prompt of the real client while the reading that asked for it is stopped: the prompt
// goes with the reading, and the card is never given a PIN for a reading that is over.
#include "CardPresence.h"
#include "ClientFixture.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "VirtualCard.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString PinTitle = QStringLiteral("PIN");

// A page that reports its reading's status codes and, a few seconds after the card is being
// read (the PIN prompt is open by then), runs the second step.
QByteArray PromptPage(const QByteArray& secondStep)
{
    return "<html><head>" + ReportScript() +
           "<script>"
           "function read() {"
           "  cef.quillarine.readEID('done.html', '/applet', 'onStatus', 'E2E navigator', "
           "'debug', 'session=e2e');"
           "}"
           "var stepped = false;"
           "function onStatus(kind, code) {"
           "  report(code);"
           "  if (code != 'READING_CARD' || stepped) return;"
           "  stepped = true;"
           "  setTimeout(function () { " +
           secondStep +
           " report('stepped'); }, 4000);"
           "}"
           "read();"
           "</script></head><body><h1>PIN prompt</h1></body></html>";
}

class PinPromptTest : public ClientTest
{
protected:
    PinPromptTest()
    {
        pages.Service().SetHelloAnswer({.type = std::string(kAuthenticationRequest)});
        pages.Write("done.html", "<html><head>" + ReportScript() +
                                     "<script>report('done');</script></head><body></body></html>");
    }

    ~PinPromptTest() override
    {
        if (!card)
            return;
        card->Remove();
        EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
    }

    void StartClientWithCard()
    {
        ASSERT_NE(StartClient(), 0u);
        ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 60s)) << LogText();
        card = InsertIdentityCard();
        ASSERT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)));
    }

    std::optional<X11Session::WindowId> WaitForPrompt() const
    {
        return x11.WaitForWindow(client->processId(), PinTitle, 30s);
    }

    int VerifyCommands() const
    {
        const std::vector<Bytes> commands = card->Commands();
        return static_cast<int>(std::count_if(commands.begin(), commands.end(), [](const Bytes& c) {
            return ToHex(c).starts_with("00 20 00 01");
        }));
    }

    std::unique_ptr<VirtualCard> card;
};

TEST_F(PinPromptTest, ACancelClosesTheOpenPromptAndTheCardGetsNoPin)
{
    // A move to another address within the page cancels the reading.
    pages.Write("index.html", PromptPage("location.hash = 'elsewhere';"));
    StartClientWithCard();
    const std::optional<X11Session::WindowId> prompt = WaitForPrompt();
    ASSERT_TRUE(prompt) << LogText();
    // Nobody touched the client: the prompt took the keyboard itself.
    EXPECT_TRUE(x11.WaitForInputFocus(*prompt, 10s)) << "the PIN prompt has not the focus";

    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("stepped"), 30s)) << LogText();
    EXPECT_TRUE(x11.WaitUntilNoWindow(client->processId(), PinTitle, 10s));
    EXPECT_TRUE(WaitUntil([&] { return log.Contains(QStringLiteral("Cleaning thread")); }, 10s))
        << LogText();
    RunEventsFor(1s);
    EXPECT_EQ(VerifyCommands(), 0);
    EXPECT_FALSE(pages.Service().LastAuthenticationData().has_value());
    EXPECT_TRUE(x11.Windows(client->processId(), PinTitle).empty());
}

TEST_F(PinPromptTest, ANewReadingReplacesTheOpenPromptAndOnlyItsPinReachesTheCard)
{
    pages.Write("index.html", PromptPage("read();"));
    StartClientWithCard();
    const std::optional<X11Session::WindowId> first = WaitForPrompt();
    ASSERT_TRUE(first) << LogText();

    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("stepped"), 30s)) << LogText();
    // The stopped reading's prompt goes, and the new reading, finding the card, asks again.
    std::optional<X11Session::WindowId> second;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<X11Session::WindowId> prompts =
                x11.Windows(client->processId(), PinTitle);
            if (prompts.size() != 1 || prompts.front() == *first)
                return false;
            second = prompts.front();
            return true;
        },
        20s))
        << LogText();
    ASSERT_TRUE(second);
    EXPECT_TRUE(x11.WaitForInputFocus(*second, 10s)) << "the new PIN prompt has not the focus";
    EXPECT_EQ(VerifyCommands(), 0);

    x11.Type(*second, QString::fromLatin1(IdentityCardContent::DefaultPin));
    x11.PressKey(*second, "Return");
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("done"), 30s)) << LogText();
    EXPECT_EQ(VerifyCommands(), 1);
    const auto data = pages.Service().LastAuthenticationData();
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->Accepted()) << data->problem;
}

} // namespace
