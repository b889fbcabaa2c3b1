#pragma once

#include "HttpAnswer.h"

#include <optional>
#include <string>
#include <vector>

// The five flags of an applet protocol answer; a set flag goes out as "True", an unset one
// not at all.
struct AppletFlags
{
    bool includeAddress = false;
    bool includeIdentity = false;
    bool includePhoto = false;
    bool includeIntegrityData = false;
    bool removeCard = false;

    bool operator==(const AppletFlags&) const = default;
};

// What the service answers to one applet protocol message.
struct AppletAnswer
{
    std::string type{}; // X-AppletProtocol-Type; no such line when empty
    AppletFlags flags{};
    // The answer's body. Left unset on the answer to a hello of type
    // "AuthenticationRequestMessage", a fresh challenge is made for every hello.
    std::optional<std::string> body{};
    // Lines sent after the protocol's own, in this order (a duplicate type, a flag of an odd
    // value or letter case).
    std::vector<HeaderLine> extraHeaders{};
    unsigned status = 200;
    AnswerFaults faults{};
};

inline constexpr std::string_view kIdentificationRequest = "IdentificationRequestMessage";
inline constexpr std::string_view kAuthenticationRequest = "AuthenticationRequestMessage";
inline constexpr std::string_view kFinished = "FinishedMessage";

// The answer as HTTP: type line, flag lines, extra lines, then a plain-text content type;
// the body is the given one or else empty.
HttpAnswer ToHttpAnswer(const AppletAnswer& answer);
