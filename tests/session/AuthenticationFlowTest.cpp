// The identity card's authentication against the service counterpart, which checks the
// card's signature: the PIN prompt and its answers, what is read and sent for each hello
// answer, a signature the card does not give, and the card's removal.
#include "AppletMessages.h"
#include "IdentityCard.h"
#include "ReadingTest.h"
#include "ScriptedCard.h"
#include "WipeRecord.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QtTest/QTest>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

using Kind = RecordingWindow::Kind;

// Given to the sample card as its PIN and typed at the prompt, and also the text that
// ExpectPinKept looks for afterwards.
const QString CardPin = QStringLiteral("7391");
// The VERIFY header as CardSlot::Commands() prints it, so blanks and upper case matter to the
// match. The last byte announces 8 bytes of PIN data, which makes the whole command 5 + 8 = 13
// bytes.
const QString VerifyCommand = QStringLiteral("00 20 00 01 08");

// The window that answers the PIN prompts with the given entries in turn, each a text of its
// own as the dialog gives it; a prompt with no entry left is cancelled.
class PinWindow : public RecordingWindow
{
public:
    // Replaces the entries still waiting, and is called before StartReading so that they are there
    // when the prompt comes.
    void Answer(std::deque<QString> entries) { m_entries = std::move(entries); }
    int Prompts() const { return m_prompts; }
    bool PromptedOffTheUiThread() const { return m_offUiThread; }
    // Where the characters of each answer lay.
    const std::vector<const void*>& Answered() const { return m_answered; }

    // Runs on whatever thread calls it, and answers before returning. A wrong thread is noted here
    // and left for the test to check.
    void AskPin(std::function<void(QString)> answer) override
    {
        ++m_prompts;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_offUiThread = true;
        if (m_entries.empty()) {
            // A null text is how a cancelled dialog answers.
            answer(QString());
            return;
        }
        // Built from pointer and length to force a deep copy. A plain QString copy would share its
        // characters with the test's own constant, and overwriting it would detach to other
        // memory, so the wipe could not be matched to this address.
        QString entry(m_entries.front().constData(), m_entries.front().size());
        m_entries.pop_front();
        // Taken before the move, which hands the same buffer on to the receiver. The address is
        // kept for comparison and not read through, since the text may be gone by then.
        m_answered.push_back(entry.constData());
        answer(std::move(entry));
    }

private:
    std::deque<QString> m_entries;
    std::vector<const void*> m_answered;
    int m_prompts = 0;
    bool m_offUiThread = false;
};

// Readings against the service with a window that answers PIN prompts. Tests set the hello answer
// and the entries first, then insert a card and start reading. What the window showed is found in
// pinWindow, not in the window the base fixture offers.
class Authentication : public ReadingTest
{
protected:
    static void SetUpTestSuite() { StartService("127.0.0.25"); }

    void SetUp() override
    {
        // The base set-up goes first, so that pinWindow is the last window the controller is
        // given.
        ReadingTest::SetUp();
        controller.SetMainWindow(&pinWindow);
    }

    // A card that accepts CardPin. Tests keep the content they insert, to compare its files with
    // what the service received.
    static IdentityCardContent Sample()
    {
        IdentityCardContent content = IdentityCardContent::Sample(PkiFolder());
        content.pin = CardPin.toStdString();
        return content;
    }

    void AskForAuthentication(AppletFlags flags)
    {
        service->SetHelloAnswer({.type = std::string(kAuthenticationRequest), .flags = flags});
    }

    // Looks through the statuses shown so far as well, so it suits a code that the test expects
    // once: a repeated one would be found at its first showing.
    bool WaitForStatus(const QString& code)
    {
        return WaitFor([&] { return pinWindow.Statuses().contains(code); });
    }

    // Counts what reached the card. An entry turned down before that leaves the count at 0, which
    // tells it apart from a PIN the card itself refused.
    int VerifyCommands() const
    {
        const QStringList commands = card.Commands();
        return static_cast<int>(
            std::count_if(commands.begin(), commands.end(), [](const QString& command) {
                return command.startsWith(VerifyCommand);
            }));
    }

    // The PIN is in no log line, no status bar text, no script of the page and no request.
    void ExpectPinKept(const QString& pin) const
    {
        // The search is for the PIN as plain text, so it needs an entry that ordinary messages do
        // not contain.
        for (const QString& message : log.Messages())
            EXPECT_FALSE(message.contains(pin)) << message.toStdString();
        for (const Kind kind : {Kind::Script, Kind::Progress, Kind::Navigate}) {
            for (const QString& text : pinWindow.Texts(kind))
                EXPECT_FALSE(text.contains(pin)) << text.toStdString();
        }
        for (const RecordedRequest& request : service->Requests()) {
            EXPECT_EQ(request.Head().find(pin.toStdString()), std::string::npos);
            EXPECT_EQ(request.body.find(pin.toStdString()), std::string::npos);
        }
    }

    PinWindow pinWindow;
};

// The flags are what the service asks for; the three booleans are what the test expects to be read
// and sent. They are stated separately so that the expectation does not follow from the request.
struct FilesCase
{
    const char* name;
    AppletFlags flags;
    bool address;
    bool photo;
    bool integrity;
};

class AuthenticationFiles : public Authentication, public testing::WithParamInterface<FilesCase>
{
};

// Follows one reading to its end three ways: the parts the service received, the commands the card
// saw and their order, and what the window showed.
TEST_P(AuthenticationFiles, SendsWhatWasAskedWithCertificatesAndASignatureTheServiceAccepts)
{
    const FilesCase& files = GetParam();
    AskForAuthentication(files.flags);
    // One entry only: a second prompt would be cancelled and counted.
    pinWindow.Answer({CardPin});
    const IdentityCardContent content = Sample();
    card.Insert(std::make_unique<IdentityCard>(content));
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(pinWindow.Prompts(), 1);
    EXPECT_FALSE(pinWindow.PromptedOffTheUiThread());
    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "AuthenticationDataMessage"}));
    const std::optional<ReceivedMessage<AuthenticationData>> received =
        service->LastAuthenticationData();
    ASSERT_TRUE(received.has_value());
    // The service verified the signature with the authentication certificate it received.
    EXPECT_TRUE(received->Accepted()) << received->problem;

    // A part that was not asked for is expected as an empty text, the others byte for byte as the
    // card holds them.
    const auto file = [&](IdentityFilePath path, bool asked) {
        return asked ? Text(content.files.at(path)) : std::string();
    };
    using C = IdentityCardContent;
    const AuthenticationData& parts = received->parts;
    EXPECT_TRUE(
        QRegularExpression("^[a-z]{20}$").match(QString::fromStdString(parts.salt)).hasMatch());
    // 128 is the 0x80 that the GET RESPONSE command further down asks the card for.
    EXPECT_EQ(parts.signatureValue.size(), 128u);
    EXPECT_EQ(parts.authenticationCertificate, file(C::AuthenticationCertificateFile, true));
    EXPECT_EQ(parts.caCertificate, file(C::CaCertificateFile, true));
    EXPECT_EQ(parts.rootCaCertificate, file(C::RootCaCertificateFile, true));
    // Expected empty in each of the cases, whatever their flags.
    EXPECT_EQ(parts.signingCertificate, "");
    EXPECT_EQ(parts.identity, file(C::IdentityFile, true));
    EXPECT_EQ(parts.address, file(C::AddressFile, files.address));
    EXPECT_EQ(parts.photo, file(C::PhotoFile, files.photo));
    EXPECT_EQ(parts.identitySignature, file(C::IdentitySignatureFile, files.integrity));
    EXPECT_EQ(parts.addressSignature, file(C::AddressSignatureFile, files.integrity));
    EXPECT_EQ(parts.nationalRegistryCertificate,
              file(C::NationalRegistryCertificateFile, files.integrity));

    // The PIN is checked after the identity file, and the certificates are read in their
    // order after the signature.
    QStringList selected{"4031"};
    const QStringList commands = card.Commands();
    // The index of the first VERIFY, or the size of the list when there is none, which the upper
    // bound below catches. The lower bound demands that something was sent before the PIN.
    const qsizetype verify =
        std::find_if(commands.begin(), commands.end(),
                     [](const QString& command) { return command.startsWith(VerifyCommand); }) -
        commands.begin();
    ASSERT_GE(verify, 1);
    ASSERT_LT(verify, commands.size());
    // The security environment, the signature command with its 0x21 = 33 bytes of data and the
    // fetching of the result must follow VERIFY directly, with nothing between. value() gives an
    // empty text past the end, so a list that stops early fails the comparison instead of reading
    // out of bounds.
    EXPECT_EQ(commands.value(verify + 1), "00 22 41 B6 05 04 80 01 84 82");
    EXPECT_TRUE(commands.value(verify + 2).startsWith("00 2A 9E 9A 21"));
    EXPECT_EQ(commands.value(verify + 3), "00 C0 00 00 80");
    if (files.address)
        selected << "4033";
    if (files.photo)
        selected << "4035";
    if (files.integrity)
        selected << "4032"
                 << "4034";
    // These three are read whatever the flags. With the address alone asked for, the full list is
    // 4031, 4033, 503A, 503B, 5038.
    selected << "503A"
             << "503B"
             << "5038";
    if (files.integrity)
        selected << "503C";
    EXPECT_EQ(card.SelectedFiles(), selected);

    EXPECT_EQ(pinWindow.Statuses(), QStringList({"WAIT_INSERT_CARD", "READING_CARD"}));
    const QStringList progress = pinWindow.Texts(Kind::Progress);
    // Without this check, mid() below would start at a negative position when fewer than two texts
    // were shown.
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress.mid(progress.size() - 2),
              QStringList({"Mode is Authenticate", "Opening transaction"}));
    EXPECT_EQ(pinWindow.Texts(Kind::Navigate), QStringList{TransactionPage()});
    ExpectPinKept(CardPin);
}

// The case names become part of the test names, where GoogleTest accepts letters, digits and
// underscores and wants each name once.
INSTANTIATE_TEST_SUITE_P(
    , AuthenticationFiles,
    testing::Values(
        FilesCase{"Everything",
                  {.includeAddress = true, .includePhoto = true, .includeIntegrityData = true},
                  true,
                  true,
                  true},
        // Without integrity data the signatures and the national registry certificate go
        // empty, while the other certificates are still read.
        FilesCase{"CertificatesOnly", {}, false, false, false},
        FilesCase{"AddressWithoutIntegrity", {.includeAddress = true}, true, false, false}),
    [](const testing::TestParamInfo<FilesCase>& info) { return info.param.name; });

// Checks the message as sent rather than as parsed: the protocol header lines, then the raw body.
// The photo is left out of the request to show that an absent part is still announced, with size
// 0, and adds nothing to the body.
TEST_F(Authentication, TheMessageAnnouncesEachPartsSizeAndCarriesThemInBodyOrder)
{
    AskForAuthentication({.includeAddress = true, .includeIntegrityData = true});
    pinWindow.Answer({CardPin});
    const IdentityCardContent content = Sample();
    card.Insert(std::make_unique<IdentityCard>(content));
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    const std::vector<RecordedRequest> requests = service->Requests();
    // The hello comes first and the data message second, so requests[1] below needs both.
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& message = requests[1];
    std::vector<std::string> protocol;
    for (const RecordedHeader& header : message.headers) {
        // Whole lines are kept in the order received, so the comparison below covers their order
        // and spelling as well as the sizes.
        if (header.name.starts_with("X_APPLETPROTOCOL_"))
            protocol.push_back(header.line);
    }
    using C = IdentityCardContent;
    // Sizes come from the card's content, not from the parts received, so a file cut short on the
    // way would show.
    const auto size = [&](IdentityFilePath path) {
        return std::to_string(content.files.at(path).size());
    };
    const std::optional<ReceivedMessage<AuthenticationData>> received =
        service->LastAuthenticationData();
    ASSERT_TRUE(received.has_value());
    const std::string signatureSize = std::to_string(received->parts.signatureValue.size());
    EXPECT_EQ(protocol,
              std::vector<std::string>({
                  "X_APPLETPROTOCOL_TYPE: AuthenticationDataMessage",
                  "X_APPLETPROTOCOL_VERSION: 1",
                  "X_APPLETPROTOCOL_IDENTITYFILESIZE: " + size(C::IdentityFile),
                  "X_APPLETPROTOCOL_ADDRESSFILESIZE: " + size(C::AddressFile),
                  "X_APPLETPROTOCOL_PHOTOFILESIZE: 0",
                  "X_APPLETPROTOCOL_CARDATR: 3B9813400AA503010101AD1311",
                  "X_APPLETPROTOCOL_ADDRESSSIGNATUREFILESIZE: " + size(C::AddressSignatureFile),
                  "X_APPLETPROTOCOL_IDENTITYSIGNATUREFILESIZE: " + size(C::IdentitySignatureFile),
                  "X_APPLETPROTOCOL_AUTHNCERTFILESIZE: " + size(C::AuthenticationCertificateFile),
                  "X_APPLETPROTOCOL_ROOTCACERTFILESIZE: " + size(C::RootCaCertificateFile),
                  "X_APPLETPROTOCOL_CACERTFILESIZE: " + size(C::CaCertificateFile),
                  "X_APPLETPROTOCOL_SIGNATUREVALUESIZE: 128",
                  "X_APPLETPROTOCOL_SALTVALUESIZE: 20",
                  "X_APPLETPROTOCOL_SIGNCERTFILESIZE: 0",
                  "X_APPLETPROTOCOL_NATIONALREGISTRYCERTFILESIZE: " +
                      size(C::NationalRegistryCertificateFile),
              }));
    // Ties the 128 announced in the header to the length of the signature that arrived.
    EXPECT_EQ(signatureSize, "128");
    const AuthenticationData& parts = received->parts;
    // The body does not follow the order of the headers: the CA certificate precedes the root one,
    // and the identity signature the address signature. Salt and signature are taken from the
    // parts received, as the test has no copy of its own. Comparing the whole body also rules out
    // separators and trailing bytes.
    EXPECT_EQ(message.body, parts.salt + parts.signatureValue +
                                Text(content.files.at(C::AuthenticationCertificateFile)) +
                                Text(content.files.at(C::CaCertificateFile)) +
                                Text(content.files.at(C::RootCaCertificateFile)) +
                                Text(content.files.at(C::IdentityFile)) +
                                Text(content.files.at(C::AddressFile)) +
                                Text(content.files.at(C::IdentitySignatureFile)) +
                                Text(content.files.at(C::AddressSignatureFile)) +
                                Text(content.files.at(C::NationalRegistryCertificateFile)));
}

// The answer goes from the prompt to the card without a copy: the worker's PIN text is zeros
// where the answer's characters lay, and so is the VERIFY command.
TEST_F(Authentication, ThePinIsWipedWhereTheWorkerKeptIt)
{
    AskForAuthentication({});
    pinWindow.Answer({CardPin});
    // Created before the reading starts, so that it is in place when the PIN is wiped.
    const WipeRecord wipes;
    card.Insert(std::make_unique<IdentityCard>(Sample()));
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    ASSERT_EQ(pinWindow.Answered().size(), 1u);
    const QList<WipeRecord::Wipe> text = wipes.Wipes(QStringLiteral("PinText"));
    ASSERT_EQ(text.size(), 1);
    // The same address as the prompt's answer shows that the worker wiped the original characters
    // and not a copy.
    EXPECT_EQ(text[0].address, pinWindow.Answered()[0]);
    // A QChar takes two bytes, so the four digits are 4 * 2 = 8 zero bytes.
    EXPECT_EQ(text[0].bytes, QByteArray(CardPin.size() * 2, '\0'));
    const QList<WipeRecord::Wipe> command = wipes.Wipes(QStringLiteral("VERIFY command"));
    ASSERT_EQ(command.size(), 1);
    // The 5 header bytes and the 8 bytes of PIN data.
    EXPECT_EQ(command[0].bytes, QByteArray(13, '\0'));
}

// No entries are given, so the first prompt is cancelled. The identity file has been read by then,
// hence the single 4031. Unlike a refused PIN, this ends the reading: no ERRONEOUS_PIN and no
// second hello.
TEST_F(Authentication, ACancelledPromptEndsTheReadingWithoutACardCommand)
{
    AskForAuthentication({.includeAddress = true});
    card.Insert(std::make_unique<IdentityCard>(Sample()));
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(pinWindow.Prompts(), 1);
    EXPECT_EQ(pinWindow.Texts(Kind::Progress).last(), "Failed authentication. Press F5 to retry.");
    EXPECT_EQ(pinWindow.Statuses(), QStringList({"WAIT_INSERT_CARD", "READING_CARD"}));
    EXPECT_EQ(VerifyCommands(), 0);
    EXPECT_EQ(card.SelectedFiles(), QStringList{"4031"});
    EXPECT_EQ(MessageTypes(), QStringList{"HelloMessage"});
}

// verifies is the number of VERIFY commands expected over both cycles of the test.
struct RefusedPinCase
{
    const char* name;
    const char* entry;
    int verifies;
};

class RefusedPin : public Authentication, public testing::WithParamInterface<RefusedPinCase>
{
};

// The refused entry leads to ERRONEOUS_PIN and a new cycle with its own hello, identity file and
// prompt. That second prompt has no entry left, and its cancellation is what lets WaitForEnd
// return.
TEST_P(RefusedPin, IsReportedAndTheCardIsAskedForAgain)
{
    const RefusedPinCase& test = GetParam();
    AskForAuthentication({.includeAddress = true, .includeIntegrityData = true});
    // The next cycle finds the card still there and asks again: cancelled then.
    pinWindow.Answer({QString::fromLatin1(test.entry)});
    card.Insert(std::make_unique<IdentityCard>(Sample()));
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(pinWindow.Prompts(), 2);
    EXPECT_EQ(pinWindow.Statuses(),
              QStringList({"WAIT_INSERT_CARD", "READING_CARD", "ERRONEOUS_PIN", "WAIT_INSERT_CARD",
                           "READING_CARD"}));
    // One try of the card spent at most, and nothing read beyond the identity file.
    EXPECT_EQ(VerifyCommands(), test.verifies);
    EXPECT_EQ(card.SelectedFiles(), QStringList({"4031", "4031"}));
    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "HelloMessage"}));
    // Blanks can occur in any ordinary text, so finding them would say nothing about the PIN.
    if (QString::fromLatin1(test.entry).trimmed().size() > 0)
        ExpectPinKept(QString::fromLatin1(test.entry));
}

// 9046 has the form of a PIN but differs from the card's 7391, so the card has to judge it. The
// other three are turned down without a VERIFY and cost no try.
INSTANTIATE_TEST_SUITE_P(, RefusedPin,
                         testing::Values(RefusedPinCase{"WrongPin", "9046", 1},
                                         RefusedPinCase{"BlanksOnly", "    ", 0},
                                         RefusedPinCase{"Letters", "73a1", 0},
                                         RefusedPinCase{"TooLong", "12345678901234", 0}),
                         [](const testing::TestParamInfo<RefusedPinCase>& info) {
                             return info.param.name;
                         });

// The script answers the signature command with 90 00, success with no data announced, so there is
// nothing to fetch and GET RESPONSE must not follow.
TEST_F(Authentication, ASignatureTheCardDoesNotGiveSendsNothingAndAwaitsTheRemovalAsked)
{
    AskForAuthentication({.includeAddress = true, .removeCard = true});
    pinWindow.Answer({CardPin});
    card.Insert(std::make_unique<ScriptedCard>(
        std::make_unique<IdentityCard>(Sample()),
        std::vector{ScriptRule::AnswerWith("00 2A 9E 9A ...", "90 00")}));
    StartReading();
    // The reading does not end while the card is in, so the test waits for the status instead of
    // the end.
    ASSERT_TRUE(WaitForStatus("WAIT_REMOVE_CARD"));

    // Gives the event loop a second in which a reading that did not wait for the removal would
    // show it.
    QTest::qWait(1000);
    EXPECT_TRUE(controller.IsReading());
    EXPECT_EQ(pinWindow.Statuses(),
              QStringList({"WAIT_INSERT_CARD", "READING_CARD", "WAIT_REMOVE_CARD"}));
    EXPECT_FALSE(card.Commands().contains("00 C0 00 00 80"));
    EXPECT_EQ(card.SelectedFiles(), QStringList{"4031"});

    card.Remove();
    // The fourth status is the next cycle asking for a card: after a failed signature the removal
    // leads back to the start, not to a transaction.
    ASSERT_TRUE(WaitFor([&] { return pinWindow.Statuses().size() == 4; }));
    EXPECT_EQ(pinWindow.Statuses().last(), "WAIT_INSERT_CARD");
    EXPECT_EQ(MessageTypes(), QStringList{"HelloMessage"});
    EXPECT_TRUE(pinWindow.Texts(Kind::Navigate).isEmpty());
}

struct StopCase
{
    const char* name;
    // The command whose answer the card holds for three seconds, and the command that the
    // worker sends right before it, which the card records once answered.
    const char* heldCommand;
    const char* commandBefore;
    bool signatureCommandsSent; // whether the card gets the signature command
};

class StoppedAuthentication : public Authentication, public testing::WithParamInterface<StopCase>
{
};

// The reading stops while the card answers: no command follows that it would not need, and
// the service gets no authentication data, whole or in part.
TEST_P(StoppedAuthentication, SendsNoAuthenticationData)
{
    const StopCase& test = GetParam();
    AskForAuthentication(
        {.includeAddress = true, .includePhoto = true, .includeIntegrityData = true});
    pinWindow.Answer({CardPin});
    card.Insert(std::make_unique<ScriptedCard>(
        std::make_unique<IdentityCard>(Sample()),
        std::vector{ScriptRule::PauseFor(test.heldCommand, std::chrono::seconds(3))}));
    StartReading();
    // The PIN prompt comes right before the check of the PIN.
    ASSERT_TRUE(WaitFor([&] {
        return test.commandBefore ? card.Commands().contains(QLatin1String(test.commandBefore))
                                  : pinWindow.Prompts() == 1;
    }));
    // Well within the held answer.
    QTest::qWait(1000);
    controller.CancelReading();
    ASSERT_TRUE(WaitForEnd());
    QTest::qWait(500);

    EXPECT_EQ(MessageTypes(), QStringList{"HelloMessage"});
    const QStringList commands = card.Commands();
    EXPECT_EQ(std::any_of(commands.begin(), commands.end(),
                          [](const QString& command) { return command.startsWith("00 2A 9E 9A"); }),
              test.signatureCommandsSent)
        << commands.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pinWindow.Texts(Kind::Navigate).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    , StoppedAuthentication,
    testing::Values(StopCase{"AtThePinCheck", "00 20 00 01 08 ...", nullptr, false},
                    StopCase{"AtTheSignature", "00 2A 9E 9A ...", "00 22 41 B6 05 04 80 01 84 82",
                             true}),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// The data message goes out while the card is still in; the removal holds back only the
// transaction page.
TEST_F(Authentication, TheTransactionOpensOnlyOnceTheCardHasLeft)
{
    AskForAuthentication({.removeCard = true});
    pinWindow.Answer({CardPin});
    card.Insert(std::make_unique<IdentityCard>(Sample()));
    StartReading();
    ASSERT_TRUE(WaitForStatus("WAIT_REMOVE_CARD"));

    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "AuthenticationDataMessage"}));
    QTest::qWait(1000);
    EXPECT_TRUE(pinWindow.Texts(Kind::Navigate).isEmpty());
    EXPECT_FALSE(pinWindow.Texts(Kind::Progress).contains("Opening transaction"));

    card.Remove();
    // Here the removal does end the reading, as the service has the data.
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(pinWindow.Texts(Kind::Progress).last(), "Opening transaction");
    EXPECT_EQ(pinWindow.Texts(Kind::Navigate), QStringList{TransactionPage()});
}

} // namespace
