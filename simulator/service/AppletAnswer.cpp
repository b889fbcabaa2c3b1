/*
 * Flattens an answer's type, flags, extra lines and body into HTTP form, with a table of member
 * pointers deciding which flag produces which header.
 */
#include "AppletAnswer.h"

#include <array>
#include <utility>

namespace {

using FlagMember = bool AppletFlags::*;

// Flag lines go out in table order. A flag added to AppletFlags needs a row here, or setting it
// has no effect on the headers.
constexpr std::array<std::pair<std::string_view, FlagMember>, 5> kFlagHeaders{{
    {"X-AppletProtocol-IncludeAddress", &AppletFlags::includeAddress},
    {"X-AppletProtocol-IncludeIdentity", &AppletFlags::includeIdentity},
    {"X-AppletProtocol-IncludePhoto", &AppletFlags::includePhoto},
    {"X-AppletProtocol-IncludeIntegrityData", &AppletFlags::includeIntegrityData},
    {"X-AppletProtocol-RemoveCard", &AppletFlags::removeCard},
}};

} // namespace

HttpAnswer ToHttpAnswer(const AppletAnswer& answer)
{
    HttpAnswer http{
        .status = answer.status, .body = answer.body.value_or(""), .faults = answer.faults};
    if (!answer.type.empty())
        http.headers.push_back({"X-AppletProtocol-Type", answer.type});
    for (const auto& [name, flag] : kFlagHeaders) {
        if (answer.flags.*flag)
            http.headers.push_back({std::string(name), "True"});
    }
    http.headers.insert(http.headers.end(), answer.extraHeaders.begin(), answer.extraHeaders.end());
    http.headers.push_back({"Content-Type", "text/plain"});
    return http;
}
