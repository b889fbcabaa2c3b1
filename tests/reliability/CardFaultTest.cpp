// Faults of the card, its reader and the PC/SC daemon in the middle of a reading, tried on
// quillarine-read against the virtual card and the service counterpart. After each fault the
// reading goes on to the next card and completes; the service receives each reading whole or
// not at all, and the log names what failed.
#include "AppletMessages.h"
#include "CardInReader.h"
#include "ClientLog.h"
#include "CommandPattern.h"
#include "EventWait.h"
#include "ExtendedIdentityCard.h"
#include "IdentityCard.h"
#include "PaymentCard.h"
#include "QtPrinters.h"
#include "ReadToolInstall.h"
#include "ReadToolRun.h"
#include "RigDaemon.h"
#include "ScriptedCard.h"
#include "SecretsCheck.h"
#include "VirtualCard.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The time a reading gets, quillarine-read's own time-out: up to 2 s of card poll and
// removal wait, a daemon restart of up to 20 s, and the readings. A program that still runs
// 15 s later hangs.
constexpr auto ReadingBound = 90s;
constexpr auto HangBound = ReadingBound + 15s;

enum class Flow { Identification, Authentication, ExtendedIdentity, Payment };

std::unique_ptr<CardModel> CleanCard(Flow flow)
{
    switch (flow) {
    case Flow::ExtendedIdentity:
        return std::make_unique<ExtendedIdentityCard>(ExtendedIdentityCardContent::Sample());
    case Flow::Payment:
        return std::make_unique<PaymentCard>(PaymentCardContent::Sample());
    default: {
        // The matrix's PIN, which no log line or output may show.
        IdentityCardContent content = IdentityCardContent::Sample(QUILLARINE_PKI_DIR);
        content.pin = MatrixSecrets().pin.toStdString();
        return std::make_unique<IdentityCard>(content);
    }
    }
}

AppletAnswer HelloAnswer(Flow flow)
{
    switch (flow) {
    case Flow::Authentication:
        return {.type = std::string(kAuthenticationRequest),
                .flags = {.includeAddress = true,
                          .includeIdentity = true,
                          .includePhoto = true,
                          .includeIntegrityData = true}};
    case Flow::Payment:
        // A payment card has nothing but its records to give.
        return {.type = std::string(kIdentificationRequest), .flags = {.includeIdentity = true}};
    default:
        return AppletAnswers().hello;
    }
}

// Which holder's parts differ, with their sizes: the parts themselves are too long to show.
std::string PartsDifference(const std::vector<std::string>& parts,
                            const std::vector<std::string>& whole)
{
    std::string difference;
    for (std::size_t part = 0; part < std::max(parts.size(), whole.size()); ++part) {
        const std::size_t size = part < parts.size() ? parts[part].size() : 0;
        const std::size_t wholeSize = part < whole.size() ? whole[part].size() : 0;
        if (part >= parts.size() || part >= whole.size() || parts[part] != whole[part])
            difference += "part " + std::to_string(part) + ": " + std::to_string(size) +
                          " bytes where a clean reading gives " + std::to_string(wholeSize) + "\n";
    }
    return difference;
}

// The holder's parts of a data message, without the salt and the signature, which change
// with every challenge; nothing for a request that is not a data message.
std::optional<std::vector<std::string>> HolderParts(const RecordedRequest& request)
{
    const std::string type = MessageType(request);
    if (type == "IdentityDataMessage") {
        const IdentityData parts = SplitIdentityData(request).parts;
        return std::vector{parts.identity, parts.identityMore, parts.identityMoreV2, parts.address,
                           parts.photo};
    }
    if (type == "AuthenticationDataMessage") {
        const AuthenticationData parts = SplitAuthenticationData(request).parts;
        return std::vector{parts.authenticationCertificate,
                           parts.caCertificate,
                           parts.rootCaCertificate,
                           parts.signingCertificate,
                           parts.identity,
                           parts.address,
                           parts.photo,
                           parts.identitySignature,
                           parts.addressSignature,
                           parts.nationalRegistryCertificate};
    }
    return std::nullopt;
}

// A card that lingers over the first command that the pattern matches, long enough for the
// test to act on the daemon meanwhile, and says when that command has come.
class LingeringCard : public CardModel
{
public:
    LingeringCard(std::unique_ptr<CardModel> base, std::string_view pattern)
        : m_base(std::move(base))
        , m_pattern(pattern)
    {}

    Bytes Atr() const override { return m_base->Atr(); }
    void Reset() override { m_base->Reset(); }
    CardReply Respond(const Bytes& command) override
    {
        CardReply reply = m_base->Respond(command);
        if (!m_reached && m_pattern.Matches(command)) {
            m_reached = true;
            reply.delay = 3s;
        }
        return reply;
    }

    bool Reached() const { return m_reached; }

private:
    std::unique_ptr<CardModel> m_base;
    CommandPattern m_pattern;
    std::atomic<bool> m_reached = false;
};

class CardFault : public testing::Test
{
protected:
    // Each group of cases runs in a process of its own, one after the other; the address of
    // the one before may still hold connections that wait to close.
    static void InstallAt(const char* serviceAddress)
    {
        install =
            std::make_unique<ReadToolInstall>(QStringLiteral(QUILLARINE_READ), serviceAddress);
    }
    static void TearDownTestSuite() { install.reset(); }

    // The service answers for the flow, and a clean reading of its card is known before the
    // fault is tried.
    void Prepare(Flow flow)
    {
        install->Service().SetHelloAnswer(HelloAnswer(flow));
        Reference(flow);
        install->Service().ClearRequests();
        logStart = ClientLog(BinaryFolder()).Messages().size();
    }

    // A reading as the page asks for it; three PIN entries are at hand for the readings that
    // the fault makes the worker start again.
    std::unique_ptr<RunningTool> StartReading() const
    {
        return std::make_unique<RunningTool>(
            install->Program(),
            QStringList{QStringLiteral("--service"), install->Url("/applet"),
                        QStringLiteral("--pin-stdin"), QStringLiteral("--timeout"),
                        QString::number(std::chrono::seconds(ReadingBound).count())},
            (MatrixSecrets().pin.toLatin1() + '\n').repeated(3));
    }

    // The reading ended with the transaction page, and every data message that reached the
    // service holds the parts of a clean reading of the same card: the faulty reading reached
    // it whole or not at all. No secret shows in the log or the output.
    void ExpectCompletedWhole(Flow flow, const ToolRun& run)
    {
        ExpectNoSecrets(
            {.binaryFolder = BinaryFolder(), .output = run.lines.join(QLatin1Char('\n')).toUtf8()});
        EXPECT_EQ(run.exitCode, 0) << LogTail();
        EXPECT_EQ(run.lines.value(run.lines.size() - 1),
                  QStringLiteral("navigate ") + install->Url("/done"));
        const std::vector<std::string> whole = Reference(flow);
        int dataMessages = 0;
        for (const RecordedRequest& request : install->Service().Requests()) {
            if (const auto parts = HolderParts(request)) {
                ++dataMessages;
                EXPECT_EQ(PartsDifference(*parts, whole), "") << "a data message not whole";
            }
        }
        EXPECT_EQ(dataMessages, 1);
    }

    // The messages the log got since Prepare.
    QStringList NewLogMessages() const
    {
        return ClientLog(BinaryFolder()).Messages().mid(logStart);
    }

    // The last of those messages, for a failure's report: a worker that cycles writes
    // thousands.
    std::string LogTail() const
    {
        const QStringList messages = NewLogMessages();
        return messages.mid(std::max<qsizetype>(0, messages.size() - 40))
            .join(QLatin1Char('\n'))
            .toStdString();
    }

    // The parts of a data message from a clean reading of the flow's card, read once.
    std::vector<std::string> Reference(Flow flow)
    {
        static std::map<Flow, std::vector<std::string>> references;
        if (const auto known = references.find(flow); known != references.end())
            return known->second;
        install->Service().ClearRequests();
        CardInReader clean(CleanCard(flow));
        const ToolRun run = StartReading()->Finish(HangBound);
        EXPECT_EQ(run.exitCode, 0) << "the clean reading failed";
        std::vector<std::string> parts;
        for (const RecordedRequest& request : install->Service().Requests()) {
            if (const auto found = HolderParts(request))
                parts = *found;
        }
        return references[flow] = parts;
    }

    static QString BinaryFolder() { return QFileInfo(install->Program()).path(); }

    static inline std::unique_ptr<ReadToolInstall> install;
    qsizetype logStart = 0;
};

// One step of one flow: the command that begins so.
struct FlowStep
{
    const char* name;
    Flow flow;
    const char* command;
};

void PrintTo(const FlowStep& step, std::ostream* stream)
{
    *stream << step.name;
}

std::string StepName(const testing::TestParamInfo<FlowStep>& info)
{
    return info.param.name;
}

// A case at one step of one flow, made ready for the flow.
template <typename Fault>
class AtStep : public Fault, public testing::WithParamInterface<FlowStep>
{
protected:
    void SetUp() override { this->Prepare(this->GetParam().flow); }
};

// The card taken out at one step of one flow.
class CardPulled : public AtStep<CardFault>
{
protected:
    static void SetUpTestSuite() { InstallAt("127.0.0.50"); }
};

TEST_P(CardPulled, TheNextCardIsReadAndTheServiceGetsTheReadingWholeOrNotAtAll)
{
    const FlowStep& pull = GetParam();
    CardInReader reader(std::make_unique<ScriptedCard>(
        CleanCard(pull.flow),
        std::vector{ScriptRule::DropConnection(std::string(pull.command) + " ...").Once()}));
    const auto reading = StartReading();

    ASSERT_TRUE(WaitUntil([&] { return !reader.Card().IsInserted(); }, 30s))
        << "the flow never sent " << pull.command;
    reader.Insert(CleanCard(pull.flow));
    const ToolRun run = reading->Finish(HangBound);

    ExpectCompletedWhole(pull.flow, run);
    // The card layer names the failed operation and the reason, as "eIDSelectFile-2 => no
    // status word in 0 bytes" for a read.
    EXPECT_FALSE(NewLogMessages().filter(QStringLiteral(" => ")).isEmpty()) << LogTail();
}

// One step of each kind of each flow: selections, reads early and late in a file, and the
// PIN check, the key's preparation and the signature of the authentication.
INSTANTIATE_TEST_SUITE_P(
    EachStep, CardPulled,
    testing::Values(
        FlowStep{"IdentityFileSelection", Flow::Identification, "00 A4 08 0C 06 3F 00 DF 01 40 31"},
        FlowStep{"IdentityFileRead", Flow::Identification, "00 B0 00 00"},
        FlowStep{"AddressFileSelection", Flow::Identification, "00 A4 08 0C 06 3F 00 DF 01 40 33"},
        FlowStep{"PhotoHalfRead", Flow::Identification, "00 B0 01"},
        FlowStep{"PinCheck", Flow::Authentication, "00 20"},
        FlowStep{"KeyPreparation", Flow::Authentication, "00 22"},
        FlowStep{"Signature", Flow::Authentication, "00 2A"},
        FlowStep{"IntegrityFileSelection", Flow::Authentication,
                 "00 A4 08 0C 06 3F 00 DF 01 40 32"},
        FlowStep{"CertificateSelection", Flow::Authentication, "00 A4 08 0C 06 3F 00 DF 00 50 38"},
        FlowStep{"ApplicationSelection", Flow::ExtendedIdentity, "00 A4 04"},
        FlowStep{"IdentityMoreSelection", Flow::ExtendedIdentity, "00 A4 02 0C 02 02 03"},
        FlowStep{"ExtendedAddressSelection", Flow::ExtendedIdentity, "00 A4 02 0C 02 0A 02"},
        FlowStep{"PaymentApplicationSelection", Flow::Payment,
                 "00 A4 04 00 07 A0 00 00 00 04 30 60"},
        FlowStep{"PaymentRecordRead", Flow::Payment, "00 B2"}),
    StepName);

// The cases that kill or replace the daemon; the rig's runs again after each.
class DaemonFault : public CardFault
{
protected:
    void TearDown() override { EXPECT_TRUE(RestoreRigDaemon()); }
};

// The daemon killed while a command of the card is on its way: the reading fails, the client
// brings the daemon back, and the same card, still in its reader, is read whole.
class DaemonKilled : public AtStep<DaemonFault>
{
protected:
    static void SetUpTestSuite() { InstallAt("127.0.0.51"); }
};

TEST_P(DaemonKilled, TheClientRestartsTheDaemonAndReadsTheCardWhole)
{
    const FlowStep& kill = GetParam();
    auto lingering =
        std::make_unique<LingeringCard>(CleanCard(kill.flow), std::string(kill.command) + " ...");
    const LingeringCard& card = *lingering;
    CardInReader reader(std::move(lingering));
    const auto reading = StartReading();

    ASSERT_TRUE(WaitUntil([&] { return card.Reached(); }, 30s))
        << "the flow never sent " << kill.command;
    const pid_t daemon = RigDaemonPid();
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(::kill(daemon, SIGKILL), 0);
    const ToolRun run = reading->Finish(HangBound);

    ExpectCompletedWhole(kill.flow, run);
    EXPECT_NE(RigDaemonPid(), daemon) << "the client did not start the daemon again";
    // The card layer names the daemon's absence: "GetReaders-1 => 0x8010001D: Service not
    // available".
    EXPECT_FALSE(NewLogMessages().filter(QStringLiteral(" => 0x8010001D")).isEmpty()) << LogTail();
}

INSTANTIATE_TEST_SUITE_P(DuringACommand, DaemonKilled,
                         testing::Values(FlowStep{"FileRead", Flow::Identification, "00 B0 01"},
                                         FlowStep{"Signature", Flow::Authentication, "00 2A"}),
                         StepName);

// The reader unplugged while the worker waits for a card, and plugged back. A reader unplugged
// leaves the daemon running, but the vpcd reader is part of the daemon's configuration: the
// daemon is replaced by one that lists no reader, then the rig's comes back, each time while
// quillarine-read is stopped, so that it sees the reader go and come, not the daemon (a daemon
// it finds gone it would start again itself, with the reader).
class ReaderUnplugged : public DaemonFault
{
protected:
    static void SetUpTestSuite() { InstallAt("127.0.0.52"); }
};

// A worker that waits for a card goes on polling the reader it chose while the reader is gone:
// the page hears nothing of it, and the log neither, as its reader notice came less than three
// minutes before.
TEST_F(ReaderUnplugged, TheWaitingWorkerReadsTheCardOnceTheReaderIsBack)
{
    Prepare(Flow::Identification);
    const QString waiting =
        QStringLiteral("progress Waiting for card in: ") + CardInReader::ReaderName();
    const auto reading = StartReading();
    ASSERT_TRUE(reading->WaitForLine(waiting, 20s));

    QTemporaryDir noReaders;
    reading->Suspend();
    const bool unplugged = ReplaceRigDaemon({QStringLiteral("--config"), noReaders.path()});
    reading->Resume();
    ASSERT_TRUE(unplugged);
    // Two card polls without the reader.
    std::this_thread::sleep_for(3s);
    reading->Suspend();
    const bool pluggedBack = RestoreRigDaemon();
    reading->Resume();
    ASSERT_TRUE(pluggedBack);
    CardInReader reader(CleanCard(Flow::Identification));
    const ToolRun run = reading->Finish(HangBound);

    ExpectCompletedWhole(Flow::Identification, run);
}

} // namespace
