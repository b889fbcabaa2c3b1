#pragma once

#include "AppletAnswer.h"
#include "AppletMessages.h"
#include "HttpAnswer.h"
#include "RecordedRequest.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

// The answers the service gives: to a hello, and to a data message it accepts or refuses.
struct AppletAnswers
{
    AppletAnswer hello{
        .type = std::string(kIdentificationRequest),
        .flags = {.includeAddress = true, .includeIdentity = true, .includePhoto = true}};
    AppletAnswer finished{.type = std::string(kFinished)};
    AppletAnswer refused{.type = "ErrorMessage"};
};

// The holder's files of a data message the service accepted, whichever kind of message it was.
struct HolderFiles
{
    std::string identity{};
    std::string address{};
    std::string photo{};

    bool operator==(const HolderFiles&) const = default;
};

// The service's side of the applet protocol. A hello gets the hello answer of the target it was
// posted to (or the common one) and, when that is an authentication request, issues its
// challenge. An identity data message is accepted when its
// sizes hold and every file the last hello answer asked for is there; an authentication data
// message when its sizes hold and the card's signature covers the last challenge issued. Any
// other message is refused. Safe to use from any thread.
class AppletCounterpart
{
public:
    explicit AppletCounterpart(AppletAnswers answers = {});

    HttpAnswer Answer(const RecordedRequest& request);

    void SetHelloAnswer(AppletAnswer answer);
    // A hello posted to this target (path and query, as the request line has it) gets this
    // answer in place of the common one.
    void SetHelloAnswer(const std::string& target, AppletAnswer answer);
    void SetFinishedAnswer(AppletAnswer answer);
    void SetRefusedAnswer(AppletAnswer answer);

    std::string LastChallenge() const;
    std::optional<ReceivedMessage<IdentityData>> LastIdentityData() const;
    std::optional<ReceivedMessage<AuthenticationData>> LastAuthenticationData() const;
    std::optional<HolderFiles> LastAcceptedFiles() const;

private:
    AppletAnswer AnswerHello(const std::string& target);
    AppletAnswer AnswerIdentityData(const RecordedRequest& request);
    AppletAnswer AnswerAuthenticationData(const RecordedRequest& request);
    // The finished answer for an accepted message, whose holder's files are kept; the refused
    // answer otherwise.
    template <typename Parts>
    const AppletAnswer& Verdict(const ReceivedMessage<Parts>& message);

    mutable std::mutex mutex_;
    AppletAnswers answers_;
    std::map<std::string, AppletAnswer, std::less<>> helloByTarget_;
    AppletFlags askedFor_;
    std::string challenge_;
    std::optional<ReceivedMessage<IdentityData>> identityData_;
    std::optional<ReceivedMessage<AuthenticationData>> authenticationData_;
    std::optional<HolderFiles> accepted_;
};
