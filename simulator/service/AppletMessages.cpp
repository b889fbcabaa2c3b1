/*
 * Cuts the body of a data message into named parts, by the sizes its header lines announce. A
 * layout, an ordered list of size headers paired with the members they fill, drives one shared
 * routine, so the order of a layout is the order of the bytes in the body. The authentication
 * layout is a fixed table. The identity layouts are built once from the card table, and a message
 * selects one by the size lines it carries.
 */
#include "AppletMessages.h"

#include "CardProfiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <vector>

namespace {

// One step of a layout: the header line to read a size from, and the member of Parts that receives
// that many bytes of the body.
template <typename Parts>
struct PartSize
{
    std::string_view sizeHeader;
    std::string Parts::*part;
};

// Where each identity file's size line of the card table puts its part.
constexpr std::array<PartSize<IdentityData>, 3> kIdentityFileParts{{
    {"X_APPLETPROTOCOL_IDENTITYFILESIZE", &IdentityData::identity},
    {"X_APPLETPROTOCOL_IDENTITYMOREFILESIZE", &IdentityData::identityMore},
    {"X_APPLETPROTOCOL_IDENTITYMOREV2FILESIZE", &IdentityData::identityMoreV2},
}};

// The parts that follow a family's identity files in every identity data message.
constexpr std::array<PartSize<IdentityData>, 2> kHolderFileParts{{
    {"X_APPLETPROTOCOL_ADDRESSFILESIZE", &IdentityData::address},
    {"X_APPLETPROTOCOL_PHOTOFILESIZE", &IdentityData::photo},
}};

constexpr bool HasIdentityFilePart(std::string_view sizeHeader)
{
    return std::ranges::any_of(kIdentityFileParts, [sizeHeader](const auto& slot) {
        return slot.sizeHeader == sizeHeader;
    });
}

constexpr bool EveryIdentityFileHasAPart()
{
    for (const CardProfile& profile : CardProfiles) {
        for (const CardFile& file : profile.family->files) {
            if (file.use == FileUse::Identity && !HasIdentityFilePart(file.messagePart))
                return false;
        }
    }
    return true;
}

// LayoutOf dereferences its table lookup without checking it. This condition, tested while
// building, guarantees that the lookup finds a row for every identity file of the card table.
static_assert(
    EveryIdentityFileHasAPart(),
    "an identity file of the card table has a size line that IdentityData has no part for");

// One identity family's message: its identity files' parts in the family's order, then the
// holder's files.
struct IdentityLayout
{
    std::vector<PartSize<IdentityData>> parts;
    // Whether the family reads identity files beyond the identity file: its messages are told
    // from those of the family with the identity file alone by the second size line.
    bool extended = false;
};

// A family with three identity files gets five parts and is extended; one with a single identity
// file gets three parts and is not.
IdentityLayout LayoutOf(const CardFamily& family)
{
    IdentityLayout layout;
    for (const CardFile& file : family.files) {
        if (file.use != FileUse::Identity)
            continue;
        layout.parts.push_back(*std::ranges::find(kIdentityFileParts, file.messagePart,
                                                  &PartSize<IdentityData>::sizeHeader));
    }
    // Must be set before the holder's parts are appended: with those two counted, every layout
    // would have more than one part and pass for extended.
    layout.extended = layout.parts.size() > 1;
    layout.parts.insert(layout.parts.end(), kHolderFileParts.begin(), kHolderFileParts.end());
    return layout;
}

// Each identity family of the card table once, in the table's order.
const std::vector<IdentityLayout>& IdentityLayouts()
{
    // Built by the first call, under the language's guarantee that only one thread initialises a
    // local static, and only read afterwards.
    static const std::vector<IdentityLayout> layouts = [] {
        std::vector<IdentityLayout> all;
        std::vector<const CardFamily*> seen;
        for (const CardProfile& profile : CardProfiles) {
            const bool identity = std::ranges::any_of(profile.family->files, [](const auto& file) {
                return file.use == FileUse::Identity;
            });
            // Profiles can share a family, which is recognised by its address and not by its
            // content.
            if (!identity || std::ranges::find(seen, profile.family) != seen.end())
                continue;
            seen.push_back(profile.family);
            all.push_back(LayoutOf(*profile.family));
        }
        return all;
    }();
    return layouts;
}

// The rows must stay in the body's order. With two of them swapped the sizes would still add up,
// and the bytes would land in the wrong members without a problem being reported.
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

std::optional<std::size_t> ParseSize(std::string_view text)
{
    // "0" is a valid size for an empty part, while "" and "007" are refused.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // The conversion stops at the first character that is no digit, so "12a" yields 12 with the
    // end short of the text. A sign or a number too large for size_t comes back as an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return size;
}

// The parts argument is the starting value that the slices are written into. A failure returns
// fresh parts instead, so slices already taken, and the extended flag, are dropped.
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
        // Each size is compared with what is left of the body, so no running total can overflow.
        // With 10 bytes and sizes 4 and 7, the second meets only 6 and is refused.
        if (*size > body.size())
            return {{}, "the sizes add up to more than the body"};
        parts.*slot.part = body.substr(0, *size);
        body.remove_prefix(*size);
    }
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
    // The family whose second size line the message carries, or the one with the identity
    // file alone.
    const std::vector<IdentityLayout>& layouts = IdentityLayouts();
    // An extended layout has at least two identity parts, so index 1 exists and is an identity
    // size line; the flag has to be tested first.
    auto layout = std::ranges::find_if(layouts, [&request](const IdentityLayout& candidate) {
        return candidate.extended && request.Header(candidate.parts[1].sizeHeader);
    });
    // The result is dereferenced below, so the card table must hold a family with exactly one
    // identity file.
    if (layout == layouts.end())
        layout = std::ranges::find(layouts, false, &IdentityLayout::extended);
    return Split<IdentityData>(request, layout->parts, {.extended = layout->extended});
}

ReceivedMessage<AuthenticationData> SplitAuthenticationData(const RecordedRequest& request)
{
    return Split<AuthenticationData>(request, kAuthenticationParts);
}
