// quillarine-read authenticating with the PIN from standard input: the time-out bounds the
// prompts too, and the card signs the service's challenge byte for byte.
#include "CardInReader.h"
#include "IdentityCard.h"
#include "QtPrinters.h"
#include "ReadToolInstall.h"
#include "ReadToolRun.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString FailedAuthentication =
    QStringLiteral("progress Failed authentication. Press F5 to retry.");
const QString ErroneousPin = QString::fromLatin1(R"(script status("status", "ERRONEOUS_PIN");)");

class ReadToolPin : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        install = std::make_unique<ReadToolInstall>(QStringLiteral(QUILLARINE_READ), "127.0.0.24");
    }
    static void TearDownTestSuite() { install.reset(); }

    void SetUp() override
    {
        install->Service().SetHelloAnswer({.type = std::string(kAuthenticationRequest)});
        install->Service().ClearRequests();
        card.Insert(
            std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    }

    static ToolRun Authenticate(const QByteArray& input, InputEnd end, int timeoutSeconds)
    {
        return RunReadTool(install->Program(),
                           {QStringLiteral("--service"), install->Url("/applet"),
                            QStringLiteral("--pin-stdin"), QStringLiteral("--timeout"),
                            QString::number(timeoutSeconds)},
                           input, end);
    }

    static inline std::unique_ptr<ReadToolInstall> install;
    CardInReader card;
};

struct RefusedPinCase
{
    const char* name;
    const char* input;
    InputEnd end;
    int exitCode;
};

class ReadToolRefusedPin : public ReadToolPin, public testing::WithParamInterface<RefusedPinCase>
{
};

// A refused PIN has the next cycle prompt again. An input that stays open without another
// line leaves that prompt to the time-out; an input that ends answers it as Cancel does.
TEST_P(ReadToolRefusedPin, PromptsAgainAndEndsWithinTheTimeOut)
{
    const RefusedPinCase& test = GetParam();
    constexpr int TimeoutSeconds = 8;
    QElapsedTimer clock;
    clock.start();
    const ToolRun run = Authenticate(test.input, test.end, TimeoutSeconds);

    EXPECT_EQ(run.exitCode, test.exitCode) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(clock.elapsed(), (TimeoutSeconds + 10) * 1000);
    EXPECT_EQ(run.lines.filter(ErroneousPin).size(), 1);
    EXPECT_EQ(run.lines.filter(QStringLiteral("READING_CARD")).size(), 2)
        << "the second cycle prompts again";
    EXPECT_EQ(run.lines.contains(FailedAuthentication), test.end == InputEnd::Closed);
    EXPECT_FALSE(install->Service().LastAuthenticationData().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    , ReadToolRefusedPin,
    testing::Values(RefusedPinCase{"WrongPinInputKeptOpen", "9046\n", InputEnd::KeptOpen, 124},
                    RefusedPinCase{"LettersInputKeptOpen", "73a1\n", InputEnd::KeptOpen, 124},
                    RefusedPinCase{"WrongPinThenEndOfInput", "9046\n", InputEnd::Closed, 1}),
    [](const testing::TestParamInfo<RefusedPinCase>& info) { return info.param.name; });

// In the C locale, as in any UTF-8 one, these bytes are no text: the card must sign them as
// they came, not a conversion of them.
TEST_F(ReadToolPin, TheCardSignsTheChallengeAsItsBytesCame)
{
    const std::string challenge = "\xff\xfe challenge \x80\xc3(\xe9t\xe9)";
    install->Service().SetHelloAnswer(
        {.type = std::string(kAuthenticationRequest), .body = challenge});
    const ToolRun run =
        Authenticate(QByteArray(IdentityCardContent::DefaultPin) + '\n', InputEnd::Closed, 60);

    EXPECT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(install->Service().LastChallenge(), challenge);
    const auto data = install->Service().LastAuthenticationData();
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->Accepted()) << data->problem;
}

} // namespace
