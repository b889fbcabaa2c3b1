/*
 * Checks the command line of the service by parsing argument lists and comparing the resulting
 * configuration, without starting a service. One test gives a long valid list and looks up each
 * value where it should land; the other gives short lists that must throw std::invalid_argument,
 * then two special words that must not.
 */
#include "ServiceOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Lets a test write the arguments as a braced list. The vector lives until the parser returns, and
// the views point at string literals, which outlive the result.
ServiceOptions Parse(std::vector<std::string_view> arguments)
{
    return ParseServiceOptions(arguments);
}

} // namespace

TEST(ServiceOptions, SetTheConfigurationTheyName)
{
    // Options with and without a value are mixed on purpose: --plain, --interim, --no-answer,
    // --garbage-head, --endless-head and --close-unanswered are each followed by another option or
    // the end, so none of them may swallow the next argument.
    const ServiceOptions options = Parse({"--address",
                                          "127.0.0.9",
                                          "--port",
                                          "8443",
                                          "--plain",
                                          "--pki",
                                          "pki",
                                          "--pages",
                                          "www",
                                          "--record",
                                          "requests.txt",
                                          "--hello-type",
                                          "AuthenticationRequestMessage",
                                          "--hello-flags",
                                          "address,integrity,remove",
                                          "--hello-body",
                                          "challenge",
                                          "--finished-flags",
                                          "remove",
                                          "--refused-type",
                                          "Nope",
                                          "--zero-byte-at",
                                          "2",
                                          "--header-block-size",
                                          "10241",
                                          "--delay",
                                          "250",
                                          "--interim",
                                          "--no-answer",
                                          "--status",
                                          "503",
                                          "--garbage-head",
                                          "--endless-head",
                                          "--body-size",
                                          "100",
                                          "--cut-body-at",
                                          "10",
                                          "--close-unanswered"});
    const ServiceConfig& config = options.config;
    EXPECT_FALSE(options.help);
    EXPECT_EQ(config.address, "127.0.0.9");
    EXPECT_EQ(config.port, 8443);
    EXPECT_TRUE(config.plain);
    EXPECT_EQ(config.pkiDir, "pki");
    EXPECT_EQ(config.pagesDir, "www");
    EXPECT_EQ(config.recordFile, "requests.txt");
    EXPECT_EQ(config.answers.hello.type, "AuthenticationRequestMessage");
    EXPECT_EQ(
        config.answers.hello.flags,
        (AppletFlags{.includeAddress = true, .includeIntegrityData = true, .removeCard = true}));
    EXPECT_EQ(config.answers.hello.body, "challenge");
    EXPECT_EQ(config.answers.finished.flags, AppletFlags{.removeCard = true});
    EXPECT_EQ(config.answers.refused.type, "Nope");
    // The fault options name no particular answer, so the same set, and the same status, must
    // appear in the hello, finished and refused answers alike.
    const AnswerFaults faults{.delay = std::chrono::milliseconds(250),
                              .noAnswer = true,
                              .interimContinue = true,
                              .zeroByteAt = 2,
                              .headerBlockSize = 10241,
                              .garbageHead = true,
                              .endlessHead = true,
                              .bodySize = 100,
                              .cutBodyAt = 10,
                              .closeUnanswered = true};
    for (const AppletAnswer* answer :
         {&config.answers.hello, &config.answers.finished, &config.answers.refused}) {
        EXPECT_EQ(answer->faults, faults);
        EXPECT_EQ(answer->status, 503u);
    }
}

TEST(ServiceOptions, RefuseWhatTheyCannotRead)
{
    // Each list breaks one rule: an unknown option, a missing value, a port one above the 16-bit
    // limit of 65535, a number with trailing text, an unknown flag after a valid one, a negative
    // delay and a four-digit status.
    const std::vector<std::vector<std::string_view>> wrong = {
        {"--bogus"},
        {"--port"},
        {"--port", "65536"},
        {"--port", "44x"},
        {"--hello-flags", "address,nothing"},
        {"--delay", "-1"},
        {"--status", "1000"},
    };
    for (const auto& arguments : wrong) {
        // Only the option name is traced, so the three --port lists look alike in a failure
        // message.
        SCOPED_TRACE(arguments.front());
        EXPECT_THROW(Parse(arguments), std::invalid_argument);
    }
    EXPECT_TRUE(Parse({"--help"}).help);
    // The word none is accepted in place of a flag list and must give the same flags as a default
    // AppletFlags.
    EXPECT_EQ(Parse({"--hello-flags", "none"}).config.answers.hello.flags, AppletFlags{});
}
