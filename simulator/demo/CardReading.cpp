#include "CardReading.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace {

using TlvFields = std::map<std::uint32_t, std::string_view>;

// The tag, length, value items of one level, BER style: a tag of several bytes when its first
// byte's low five bits are all set, a length of one byte below 80 or given in the next one or
// two bytes (81, 82). Reading stops at the first item that does not fit; a tag seen twice
// keeps its first value.
TlvFields ReadTlv(std::string_view data)
{
    TlvFields fields;
    std::size_t at = 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    while (at < data.size()) {
        std::uint32_t tag = byte(at++);
        if ((tag & 0x1F) == 0x1F) {
            do {
                if (at == data.size() || tag > 0xFFFFFF)
                    return fields;
                tag = tag << 8 | byte(at);
            } while (byte(at++) & 0x80);
        }
        if (at == data.size())
            return fields;
        std::size_t length = byte(at++);
        if (length == 0x81 || length == 0x82) {
            const std::size_t bytes = length - 0x80;
            if (data.size() - at < bytes)
                return fields;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                length = length << 8 | byte(at++);
        } else if (length > 0x80) {
            return fields;
        }
        if (data.size() - at < length)
            return fields;
        fields.try_emplace(tag, data.substr(at, length));
        at += length;
    }
    return fields;
}

std::string Field(const TlvFields& fields, std::uint32_t tag)
{
    const auto found = fields.find(tag);
    return found == fields.end() ? std::string() : std::string(found->second);
}

// The non-empty parts, joined by the separator.
std::string Join(std::initializer_list<std::string> parts, std::string_view separator)
{
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += separator;
        joined += part;
    }
    return joined;
}

void AddDetail(CardReading& reading, std::string label, std::string value)
{
    if (!value.empty())
        reading.details.push_back({std::move(label), std::move(value)});
}

// Identity file tags: 01 card number, 04 validity end, 06 national number, 07 name, 08 first
// names, 0B birth place, 0C birth date. Address file: 01 street, 02 postal code, 03 town.
CardReading IdentityReading(const TlvFields& identity, const HolderFiles& files)
{
    CardReading reading{.card = "identity"};
    reading.holder = Join({Field(identity, 0x08), Field(identity, 0x07)}, " ");
    const TlvFields address = ReadTlv(files.address);
    AddDetail(reading, "Address",
              Join({Field(address, 0x01), Join({Field(address, 0x02), Field(address, 0x03)}, " ")},
                   ", "));
    AddDetail(reading, "Born", Join({Field(identity, 0x0C), Field(identity, 0x0B)}, ", "));
    AddDetail(reading, "National number", Field(identity, 0x06));
    AddDetail(reading, "Card",
              Join({Field(identity, 0x01), Field(identity, 0x04)}, ", valid until "));
    reading.photo = !files.photo.empty();
    return reading;
}

// The card number's last four digits: the number is packed two digits a byte, an F filling
// an odd length.
std::string LastDigits(std::string_view packed)
{
    std::string digits;
    for (const char c : packed) {
        const auto b = static_cast<unsigned char>(c);
        for (const unsigned nibble : {unsigned{b} >> 4, unsigned{b} & 0x0F}) {
            if (nibble <= 9)
                digits += static_cast<char>('0' + nibble);
        }
    }
    return digits.size() < 4 ? std::string() : "ending in " + digits.substr(digits.size() - 4);
}

// YYMMDD packed two digits a byte, as "MM/20YY".
std::string ExpiryMonth(std::string_view packed)
{
    if (packed.size() < 2)
        return {};
    const auto digits = [](unsigned char b) {
        return std::string{static_cast<char>('0' + (b >> 4)), static_cast<char>('0' + (b & 0x0F))};
    };
    return digits(packed[1]) + "/20" + digits(packed[0]);
}

// The holder's name as payment cards write it, "SURNAME/FIRST NAMES", in reading order.
std::string PaymentHolder(std::string name)
{
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos)
        return name;
    return Join({name.substr(slash + 1), name.substr(0, slash)}, " ");
}

// Record template 70: 5A card number, 5F20 holder name, 5F24 expiry date.
CardReading PaymentReading(const TlvFields& record)
{
    CardReading reading{.card = "payment"};
    reading.holder = PaymentHolder(Field(record, 0x5F20));
    AddDetail(reading, "Payment card", LastDigits(Field(record, 0x5A)));
    AddDetail(reading, "Expires", ExpiryMonth(Field(record, 0x5F24)));
    return reading;
}

// The length of the UTF-8 sequence that starts here, or nothing when it is not one.
std::optional<std::size_t> Utf8Sequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return std::nullopt;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return std::nullopt;
    }
    return length;
}

void AppendJsonString(std::string& json, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    json += '"';
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const std::optional<std::size_t> length = Utf8Sequence(text, at);
            json += length ? text.substr(at, *length) : "\\ufffd";
            at += length.value_or(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == '\'') {
            json += "\\u00";
            json += hex[c >> 4];
            json += hex[c & 0x0F];
        } else {
            json += static_cast<char>(c);
        }
        ++at;
    }
    json += '"';
}

} // namespace

CardReading DecodeCardReading(const HolderFiles& files)
{
    const TlvFields identity = ReadTlv(files.identity);
    if (const auto record = identity.find(0x70); record != identity.end())
        return PaymentReading(ReadTlv(record->second));
    if (identity.contains(0x07))
        return IdentityReading(identity, files);
    return {};
}

std::string ToJson(const CardReading& reading)
{
    std::string json = "{\"card\":";
    AppendJsonString(json, reading.card);
    json += ",\"holder\":";
    AppendJsonString(json, reading.holder);
    json += ",\"details\":[";
    for (std::size_t i = 0; i < reading.details.size(); ++i) {
        json += i == 0 ? "{\"label\":" : ",{\"label\":";
        AppendJsonString(json, reading.details[i].label);
        json += ",\"value\":";
        AppendJsonString(json, reading.details[i].value);
        json += '}';
    }
    json += "],\"photo\":";
    json += reading.photo ? "true}" : "false}";
    return json;
}
