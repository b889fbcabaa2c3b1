/*
 * Cuts a request body into its parts by the sizes given in header lines. Each message layout is a
 * table pairing a size header with the member it fills, and Split walks the table, taking each
 * part off the front of the body. Row order is therefore the order of the parts in the body, and
 * moving a row changes which bytes land in which member.
 */
#include "AppletMessages.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>

namespace {

// The pointer to member lets one Split serve both message kinds.
template <typename Parts>
struct PartSize
{
    std::string_view sizeHeader;
    std::string Parts::*part;
};

constexpr std::array<PartSize<IdentityData>, 3> kPlainIdentityParts{{
    {"X_APPLETPROTOCOL_IDENTITYFILESIZE", &IdentityData::identity},
    {"X_APPLETPROTOCOL_ADDRESSFILESIZE", &IdentityData::address},
    {"X_APPLETPROTOCOL_PHOTOFILESIZE", &IdentityData::photo},
}};

constexpr std::array<PartSize<IdentityData>, 5> kExtendedIdentityParts{{
    {"X_APPLETPROTOCOL_IDENTITYFILESIZE", &IdentityData::identity},
    {"X_APPLETPROTOCOL_IDENTITYMOREFILESIZE", &IdentityData::identityMore},
    {"X_APPLETPROTOCOL_IDENTITYMOREV2FILESIZE", &IdentityData::identityMoreV2},
    {"X_APPLETPROTOCOL_ADDRESSFILESIZE", &IdentityData::address},
    {"X_APPLETPROTOCOL_PHOTOFILESIZE", &IdentityData::photo},
}};

constexpr std::array<PartSize<AuthenticationData>, 12> kAuthenticationParts{{
    {"X_APPLETPROTOCOL_SALTVALUESIZE", &AuthenticationData::salt},
    {"X_APPLETPROTOCOL_SIGNATUREVALUESIZE", &AuthenticationData::signatureValue},
    {"X_APPLETPROTOCOL_AUTHNCERTFILESIZE", &AuthenticationData::authenticationCertificate},
    {"X_APPLETPROTOCOL_CACERTFILESIZE", &AuthenticationData::caCertificate},
    {"X_APPLETPROTOCOL_ROOTCACERTFILESIZE", &AuthenticationData::rootCaCertificate},
    {"X_APPLETPROTOCOL_SIGNCERTFILESIZE", &AuthenticationData::signingCertificate},
    {"X_APPLETPROTOCOL_IDENTITYFILESIZE", &AuthenticationData::identity},
    {"X_APPLETPROTOCOL_ADDRESSFILESIZE", &AuthenticationData::address},
    {"X_APPLETPROTOCOL_PHOTOFILESIZE", &AuthenticationData::photo},
    {"X_APPLETPROTOCOL_IDENTITYSIGNATUREFILESIZE", &AuthenticationData::identitySignature},
    {"X_APPLETPROTOCOL_ADDRESSSIGNATUREFILESIZE", &AuthenticationData::addressSignature},
    {"X_APPLETPROTOCOL_NATIONALREGISTRYCERTFILESIZE",
     &AuthenticationData::nationalRegistryCertificate},
}};

// Accepts "0" and "120" but not "", "007", "-1" or "12a". The end check catches trailing
// characters that from_chars would leave unread, and a number too large for size_t comes back as
// an error.
std::optional<std::size_t> ParseSize(std::string_view text)
{
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return size;
}

// The parts argument carries values no header supplies, such as the extended flag. Failures return
// fresh parts instead, so nothing half filled gets out and extended is false again.
template <typename Parts>
ReceivedMessage<Parts> Split(const RecordedRequest& request,
                             std::span<const PartSize<Parts>> layout, Parts parts = {})
{
    std::string_view body = request.body;
    for (const PartSize<Parts>& slot : layout) {
        const std::optional<std::string> text = request.Header(slot.sizeHeader);
        if (!text)
            return {{}, "no " + std::string(slot.sizeHeader)};
        const std::optional<std::size_t> size = ParseSize(*text);
        if (!size)
            return {{}, std::string(slot.sizeHeader) + " is not a size: \"" + *text + "\""};
        // Compares with what is left of the body instead of summing the sizes, so huge values
        // cannot overflow. For a 10-byte body and sizes 6 and 5, 4 bytes remain at the second part
        // and it is refused. It also keeps remove_prefix within its bounds.
        if (*size > body.size())
            return {{}, "the sizes add up to more than the body"};
        parts.*slot.part = body.substr(0, *size);
        body.remove_prefix(*size);
    }
    // Sizes 6 and 3 for a 10-byte body leave one byte over, which refuses the message.
    if (!body.empty())
        return {{}, "the body is longer than the sizes add up to"};
    return {std::move(parts), {}};
}

} // namespace

std::string MessageType(const RecordedRequest& request)
{
    return request.Header("X_APPLETPROTOCOL_TYPE").value_or("");
}

ReceivedMessage<IdentityData> SplitIdentityData(const RecordedRequest& request)
{
    // The header's presence alone picks the extended layout, whatever its value; from then on the
    // V2 size header is required too.
    if (request.Header("X_APPLETPROTOCOL_IDENTITYMOREFILESIZE"))
        return Split<IdentityData>(request, kExtendedIdentityParts, {.extended = true});
    return Split<IdentityData>(request, kPlainIdentityParts);
}

ReceivedMessage<AuthenticationData> SplitAuthenticationData(const RecordedRequest& request)
{
    return Split<AuthenticationData>(request, kAuthenticationParts);
}
