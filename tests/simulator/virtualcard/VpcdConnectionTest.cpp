// The virtual card against a socket that plays the vpcd driver: the message framing, the
// control messages, and coming back after the driver went away.
#include "IdentityCard.h"
#include "ScriptedCard.h"
#include "VirtualCard.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

// The driver's side: listens on a free local port and talks to the card that connects.
class FakeDriver
{
public:
    // Port 0 lets the system choose a free port.
    FakeDriver()
        : FakeDriver(0)
    {}

    // Takes a given port, so that a test can bring a driver back where the card is looking for it.
    explicit FakeDriver(std::uint16_t port)
        : listener_(socket(AF_INET, SOCK_STREAM, 0))
    {
        const int on = 1;
        // Without this option, binding a port again soon after its last use can fail while old
        // connections linger on it.
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0)
            throw std::runtime_error("cannot listen");
        socklen_t length = sizeof address;
        // Reads back the port in use, which after a bind to port 0 is known only to the system.
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }

    ~FakeDriver()
    {
        Hangup();
        close(listener_);
    }

    VpcdSlot Slot() const { return VpcdSlot{"127.0.0.1", port_}; }

    // Waits for the card to connect.
    bool Accept(std::chrono::milliseconds timeout = 5s)
    {
        // accept alone would block without limit when no card comes; poll sets the limit.
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(timeout.count())) != 1)
            return false;
        // Replaces the descriptor of an earlier connection, so Hangup has to come before a second
        // Accept.
        connection_ = accept(listener_, nullptr, nullptr);
        return connection_ >= 0;
    }

    void Hangup()
    {
        if (connection_ >= 0)
            close(connection_);
        // Marks the connection as closed, so that a second call, such as the destructor's, does
        // nothing.
        connection_ = -1;
    }

    void Send(const Bytes& payload)
    {
        // Each message is its length in two bytes, high byte first, and then the payload: the ATR
        // request goes out as 00 01 04.
        const Bytes message = Concat({{static_cast<std::uint8_t>(payload.size() >> 8),
                                       static_cast<std::uint8_t>(payload.size())},
                                      payload});
        // With MSG_NOSIGNAL, sending to a card that has hung up gives an error here instead of
        // ending the test program with SIGPIPE.
        ASSERT_EQ(send(connection_, message.data(), message.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(message.size()));
    }

    // The card's next message; nothing when none comes in time or the card hung up.
    std::optional<Bytes> Receive(std::chrono::milliseconds timeout = 5s)
    {
        std::uint8_t header[2];
        if (!ReceiveExactly(header, 2, timeout))
            return std::nullopt;
        Bytes payload(static_cast<std::size_t>(header[0] << 8 | header[1]));
        if (!ReceiveExactly(payload.data(), payload.size(), timeout))
            return std::nullopt;
        return payload;
    }

    // True when the card closed the connection.
    bool HungUp()
    {
        std::uint8_t byte;
        pollfd waiting{connection_, POLLIN, 0};
        // A readable socket that yields 0 bytes means that the other side has closed it. If data
        // is waiting instead, a byte of it is consumed and the result is false.
        return poll(&waiting, 1, 5000) == 1 && recv(connection_, &byte, 1, 0) == 0;
    }

private:
    bool ReceiveExactly(std::uint8_t* buffer, std::size_t length, std::chrono::milliseconds timeout)
    {
        std::size_t received = 0;
        while (received < length) {
            // TCP may deliver a message in pieces, hence the loop. The timeout starts afresh for
            // each piece, so it limits the silence between pieces, not the whole wait.
            pollfd waiting{connection_, POLLIN, 0};
            if (poll(&waiting, 1, static_cast<int>(timeout.count())) != 1)
                return false;
            const ssize_t result = recv(connection_, buffer + received, length - received, 0);
            if (result <= 0)
                return false;
            received += static_cast<std::size_t>(result);
        }
        return true;
    }

    int listener_;
    int connection_ = -1;
    std::uint16_t port_ = 0;
};

// A card with one four-byte file, built without the PKI folder.
std::unique_ptr<CardModel> FileCard()
{
    IdentityCardContent content;
    content.files[IdentityCardContent::IdentityFile] = Hex("01 02 41 42");
    return std::make_unique<IdentityCard>(std::move(content));
}

const Bytes SelectIdentityFile = Hex("00 A4 08 0C 06 3F 00 DF 01 40 31");
const Bytes ReadFour = Hex("00 B0 00 00 04");
// A payload of a single byte is a control message and not a command. The braces make one byte with
// that value; parentheses would make a buffer of that length.
const Bytes PowerOff{0}, PowerOn{1}, ResetCard{2}, AtrRequest{4};

TEST(VpcdConnectionTest, AnswersAtrRequestsAndCommandsButNotPowerControls)
{
    FakeDriver driver;
    VirtualCard card(FileCard());
    card.Insert(driver.Slot());
    ASSERT_TRUE(driver.Accept());

    driver.Send(PowerOn);
    driver.Send(AtrRequest);
    // The power control got no answer: the first message back is the ATR.
    EXPECT_EQ(driver.Receive(), Hex(IdentityCardContent::DefaultAtr));
    driver.Send(SelectIdentityFile);
    EXPECT_EQ(driver.Receive(), Hex("90 00"));
    driver.Send(ReadFour);
    EXPECT_EQ(driver.Receive(), Hex("01 02 41 42 90 00"));
    // Only commands are recorded: the power control and the ATR request do not appear.
    EXPECT_EQ(card.Exchanges(), (std::vector<Exchange>{{SelectIdentityFile, Hex("90 00")},
                                                       {ReadFour, Hex("01 02 41 42 90 00")}}));

    // Power off and reset lose the selection.
    for (const Bytes& control : {PowerOff, ResetCard}) {
        // Selects again in each round, as the control of the round before has undone the
        // selection.
        driver.Send(SelectIdentityFile);
        EXPECT_EQ(driver.Receive(), Hex("90 00"));
        driver.Send(control);
        driver.Send(ReadFour);
        // The control itself is not answered, so this is the reply to the read: 69 86, as no file
        // is selected.
        EXPECT_EQ(driver.Receive(), Hex("69 86"));
    }

    card.ClearExchanges();
    EXPECT_TRUE(card.Exchanges().empty());
    card.Remove();
    EXPECT_TRUE(driver.HungUp());
    EXPECT_FALSE(card.IsInserted());
}

TEST(VpcdConnectionTest, ComesBackWhenTheDriverHangsUpOrListensLate)
{
    // Held in an optional so that the driver can be destroyed and later built again in place,
    // while the card lives on.
    std::optional<FakeDriver> driver(std::in_place);
    // Kept apart from the driver, because the port is still needed after the driver is gone.
    const VpcdSlot slot = driver->Slot();
    VirtualCard card(FileCard());
    card.Insert(slot);
    ASSERT_TRUE(driver->Accept());
    driver->Hangup();
    // The daemon restarting: the card connects again by itself.
    ASSERT_TRUE(driver->Accept());
    driver->Send(AtrRequest);
    EXPECT_EQ(driver->Receive(), Hex(IdentityCardContent::DefaultAtr));
    EXPECT_TRUE(card.IsInserted());

    // The daemon gone for a while: nothing listens on the port until it is back.
    driver.reset();
    // Long enough for the card to try to reconnect and fail while the port is closed.
    std::this_thread::sleep_for(3 * VirtualCard::RetryInterval);
    // The two states differ here: the card counts as inserted while it keeps trying, and as
    // connected only while it has a driver.
    EXPECT_FALSE(card.IsConnected());
    EXPECT_TRUE(card.IsInserted());
    // On the same port as before, as the card still holds the old slot.
    driver.emplace(slot.port);
    ASSERT_TRUE(driver->Accept());
    driver->Send(AtrRequest);
    EXPECT_EQ(driver->Receive(), Hex(IdentityCardContent::DefaultAtr));
}

TEST(VpcdConnectionTest, APulledCardStaysOutUntilInsertedAgain)
{
    FakeDriver driver;
    VirtualCard card(std::make_unique<ScriptedCard>(
        FileCard(), std::vector{ScriptRule::DropConnection("00 B0 ...").Once()}));
    card.Insert(driver.Slot());
    ASSERT_TRUE(driver.Accept());
    driver.Send(ReadFour);
    EXPECT_TRUE(driver.HungUp());
    EXPECT_EQ(card.Exchanges(), (std::vector<Exchange>{{ReadFour, {}}}));
    driver.Hangup();
    // Several retry intervals pass without a connection. After a hangup by the driver the card
    // comes back, but after a pull it does not try.
    EXPECT_FALSE(driver.Accept(3 * VirtualCard::RetryInterval));
    EXPECT_FALSE(card.IsInserted());

    card.Insert(driver.Slot());
    ASSERT_TRUE(driver.Accept());
    // The once rule was used up by the first read, so this one reaches the file card.
    driver.Send(ReadFour);
    // The card was powered afresh: no file is selected any more.
    EXPECT_EQ(driver.Receive(), Hex("69 86"));
}

TEST(VpcdConnectionTest, RemovalCutsAPauseShort)
{
    FakeDriver driver;
    // The pattern matches every command, and an hour is far beyond the waits in this test, so the
    // pause cannot run out by itself and let the test pass.
    VirtualCard card(std::make_unique<ScriptedCard>(
        FileCard(), std::vector{ScriptRule::PauseFor("...", std::chrono::hours(1))}));
    std::vector<Exchange> heard;
    card.OnExchange([&](const Exchange& exchange) { heard.push_back(exchange); });
    card.Insert(driver.Slot());
    ASSERT_TRUE(driver.Accept());
    driver.Send(SelectIdentityFile);
    // Silence shows that the pause is holding back the answer, so Remove below meets it midway.
    EXPECT_FALSE(driver.Receive(200ms));
    card.Remove();
    EXPECT_TRUE(driver.HungUp());
    // The listener hears of the interrupted exchange too, with an empty response in place of the
    // 90 00 that the file card gives to this command.
    EXPECT_EQ(heard, (std::vector<Exchange>{{SelectIdentityFile, {}}}));
}

} // namespace
