/*
 * Dispatches protocol messages by their announced type and keeps the state that ties a hello to
 * the data message after it. A hello records the flags it asked for and, for authentication, the
 * challenge; identity data is then checked against the flags, and authentication data against the
 * challenge. Both paths end in Verdict, which chooses the answer and stores the files of an
 * accepted message. This state exists once per object, not per client, so a later hello replaces
 * the flags of an earlier one.
 */
#include "AppletCounterpart.h"

#include "AuthenticationSignature.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace {

// Printable and free of anything a header or log line could trip over.
std::string NewChallenge()
{
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t length = 32;
    // Bytes at or above the largest multiple of the alphabet's size are drawn again, so every
    // character is equally likely.
    constexpr unsigned limit = 256 / alphabet.size() * alphabet.size();
    std::string challenge;
    while (challenge.size() < length) {
        unsigned char byte = 0;
        // A failed draw throws rather than going on with the initial 0, which would put an "A"
        // into the challenge.
        if (RAND_bytes(&byte, 1) != 1)
            throw std::runtime_error("no random bytes for a challenge");
        // With 62 characters the limit is 248: byte 250 is drawn again, while 247 gives index 61,
        // the last character.
        if (byte < limit)
            challenge += alphabet[byte % alphabet.size()];
    }
    return challenge;
}

// Returns the first gap found, or an empty string when none is, which fits the rule that an empty
// problem means accepted. A file that is present without being asked for is no problem.
std::string MissingFile(const IdentityData& data, const AppletFlags& askedFor)
{
    if (askedFor.includeIdentity && data.identity.empty())
        return "the identity file asked for is empty";
    if (askedFor.includeAddress && data.address.empty())
        return "the address file asked for is empty";
    if (askedFor.includePhoto && data.photo.empty())
        return "the photo file asked for is empty";
    return {};
}

} // namespace

AppletCounterpart::AppletCounterpart(AppletAnswers answers)
    : answers_(std::move(answers))
{}

HttpAnswer AppletCounterpart::Answer(const RecordedRequest& request)
{
    const std::string type = MessageType(request);
    // Held until the answer is built. The mutex is not recursive, so the private handlers must not
    // call the public getters or setters.
    std::lock_guard lock(mutex_);
    if (type == "HelloMessage")
        return ToHttpAnswer(AnswerHello(request.Target()));
    if (type == "IdentityDataMessage")
        return ToHttpAnswer(AnswerIdentityData(request));
    if (type == "AuthenticationDataMessage")
        return ToHttpAnswer(AnswerAuthenticationData(request));
    return ToHttpAnswer(answers_.refused);
}

void AppletCounterpart::SetHelloAnswer(AppletAnswer answer)
{
    std::lock_guard lock(mutex_);
    answers_.hello = std::move(answer);
}

void AppletCounterpart::SetHelloAnswer(const std::string& target, AppletAnswer answer)
{
    std::lock_guard lock(mutex_);
    helloByTarget_.insert_or_assign(target, std::move(answer));
}

void AppletCounterpart::SetFinishedAnswer(AppletAnswer answer)
{
    std::lock_guard lock(mutex_);
    answers_.finished = std::move(answer);
}

void AppletCounterpart::SetRefusedAnswer(AppletAnswer answer)
{
    std::lock_guard lock(mutex_);
    answers_.refused = std::move(answer);
}

std::string AppletCounterpart::LastChallenge() const
{
    std::lock_guard lock(mutex_);
    return challenge_;
}

std::optional<ReceivedMessage<IdentityData>> AppletCounterpart::LastIdentityData() const
{
    std::lock_guard lock(mutex_);
    return identityData_;
}

std::optional<ReceivedMessage<AuthenticationData>> AppletCounterpart::LastAuthenticationData() const
{
    std::lock_guard lock(mutex_);
    return authenticationData_;
}

std::optional<HolderFiles> AppletCounterpart::LastAcceptedFiles() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

AppletAnswer AppletCounterpart::AnswerHello(const std::string& target)
{
    // The match is on the whole target, query included: "/applet/pay?x=1" does not find an answer
    // set for "/applet/pay" and gets the common one.
    const auto own = helloByTarget_.find(target);
    // This has to be a copy: writing a new challenge into the stored answer would make it the
    // fixed body of every later hello.
    AppletAnswer answer = own == helloByTarget_.end() ? answers_.hello : own->second;
    askedFor_ = answer.flags;
    if (answer.type == kAuthenticationRequest) {
        if (!answer.body)
            answer.body = NewChallenge();
        // A body preset in the answer is recorded too, since the signature check reads only
        // challenge_.
        challenge_ = *answer.body;
    }
    return answer;
}

AppletAnswer AppletCounterpart::AnswerIdentityData(const RecordedRequest& request)
{
    ReceivedMessage<IdentityData> message = SplitIdentityData(request);
    // Checked only when the split succeeded; otherwise the parts are empty and this result would
    // overwrite the reason the split gave.
    if (message.Accepted())
        message.problem = MissingFile(message.parts, askedFor_);
    // Stored before the verdict, so a refused message and its problem can be read back as well.
    identityData_ = message;
    return Verdict(message);
}

AppletAnswer AppletCounterpart::AnswerAuthenticationData(const RecordedRequest& request)
{
    ReceivedMessage<AuthenticationData> message = SplitAuthenticationData(request);
    if (message.Accepted())
        message.problem = CheckAuthenticationSignature(message.parts, challenge_);
    authenticationData_ = message;
    return Verdict(message);
}

// The reference points into answers_, so callers copy it while the lock is still held. A refusal
// leaves accepted_ alone, and the files of the last accepted message stay available.
template <typename Parts>
const AppletAnswer& AppletCounterpart::Verdict(const ReceivedMessage<Parts>& message)
{
    if (!message.Accepted())
        return answers_.refused;
    accepted_ = HolderFiles{message.parts.identity, message.parts.address, message.parts.photo};
    return answers_.finished;
}
