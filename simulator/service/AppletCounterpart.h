#pragma once

#include "AppletAnswer.h"
#include "AppletMessages.h"
#include "HttpAnswer.h"
#include "RecordedRequest.h"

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

// The service's side of the applet protocol. A hello gets the hello answer and, when that is an
// authentication request, issues its challenge. An identity data message is accepted when its
// sizes hold and every file the last hello answer asked for is there; an authentication data
// message when its sizes hold and the card's signature covers the last challenge issued. Any
// other message is refused. Safe to use from any thread.
class AppletCounterpart
{
public:
    explicit AppletCounterpart(AppletAnswers answers = {});

    HttpAnswer Answer(const RecordedRequest& request);

    void SetHelloAnswer(AppletAnswer answer);
    void SetFinishedAnswer(AppletAnswer answer);
    void SetRefusedAnswer(AppletAnswer answer);

    std::string LastChallenge() const;
    std::optional<ReceivedMessage<IdentityData>> LastIdentityData() const;
    std::optional<ReceivedMessage<AuthenticationData>> LastAuthenticationData() const;

private:
    AppletAnswer AnswerHello();
    AppletAnswer AnswerIdentityData(const RecordedRequest& request);
    AppletAnswer AnswerAuthenticationData(const RecordedRequest& request);
    const AppletAnswer& Verdict(bool accepted) const;

    mutable std::mutex mutex_;
    AppletAnswers answers_;
    AppletFlags askedFor_;
    std::string challenge_;
    std::optional<ReceivedMessage<IdentityData>> identityData_;
    std::optional<ReceivedMessage<AuthenticationData>> authenticationData_;
};
