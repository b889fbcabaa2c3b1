/*
 * Checks how the raw files of a card become a CardReading, and how that becomes JSON for a page.
 * The first test decodes sample files that are whole, missing or damaged and compares complete
 * readings, so a stray detail fails as surely as a lost one. The second writes a reading full of
 * markup, quotes, control characters and broken UTF-8.
 */
#include "CardReading.h"
#include "CardData.h"

#include <gtest/gtest.h>

namespace {

std::string SampleFile(const char* name)
{
    const Bytes bytes = CardData::ReadFile(CardData::SampleFolder() / name);
    // Copied by range, so that zero bytes in a binary file stay in the string.
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(CardReading, DecodesTheSampleCardsAndNothingElse)
{
    struct Case
    {
        const char* name;
        HolderFiles files;
        CardReading reading;
    };
    const std::string identity = SampleFile("identity.bin");
    const std::string photo = SampleFile("photo.jpg");
    // The payment card's record goes out with its status word.
    const std::string payment = SampleFile("payment-record.bin") + "\x90";
    // The status word's second byte is zero, which a plain literal would lose, so the payment case
    // adds it as a one-character string. Damaged files expect a default reading even with a good
    // photo beside them: nothing is decoded in part.
    const Case cases[] = {
        {"identity card",
         {identity, SampleFile("address.bin"), photo},
         {.card = "identity",
          .holder = "Alice Marie Vermeulen",
          .details = {{"Address", "Korenlei 7, 9000 Gent"},
                      {"Born", "30 JUL 1985, Brugge"},
                      {"National number", "85073003328"},
                      {"Card", "592123456789, valid until 14.03.2032"}},
          .photo = true}},
        {"identity card without address or photo",
         {identity, "", ""},
         {.card = "identity",
          .holder = "Alice Marie Vermeulen",
          .details = {{"Born", "30 JUL 1985, Brugge"},
                      {"National number", "85073003328"},
                      {"Card", "592123456789, valid until 14.03.2032"}}}},
        {"payment card",
         {payment + std::string(1, '\0'), "", ""},
         {.card = "payment",
          .holder = "ALICE VERMEULEN",
          .details = {{"Payment card", "ending in 7891"}, {"Expires", "12/2028"}}}},
        {"identity file cut inside the name", {identity.substr(0, 0x50), "", photo}, {}},
        {"a length beyond the file", {std::string("\x07\x82\xff\xff", 4), "", ""}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeCardReading(c.files), c.reading);
    }
}

TEST(CardReading, JsonCarriesTheCardsTextOnlyAsStrings)
{
    const CardReading reading{
        .card = "identity",
        .holder = "<img src=x onerror=alert(1)> \"Zoë\" O'Neil & Co\\",
        .details = {{"Line\nbreak", std::string("bad \xff\xc3 byte, cut \xe2\x82", 19)}},
        .photo = true};
    // Each byte outside a whole UTF-8 sequence becomes a U+FFFD of its own, so the cut e2 82 gives
    // two, while the valid ë passes unchanged. Angle brackets, ampersand and apostrophe are
    // escaped too, though JSON itself does not ask for it.
    EXPECT_EQ(ToJson(reading),
              "{\"card\":\"identity\","
              "\"holder\":\"\\u003cimg src=x onerror=alert(1)\\u003e \\\"Zoë\\\" O\\u0027Neil "
              "\\u0026 Co\\\\\","
              "\"details\":[{\"label\":\"Line\\u000abreak\","
              "\"value\":\"bad \\ufffd\\ufffd byte, cut \\ufffd\\ufffd\"}],"
              "\"photo\":true}");
    EXPECT_EQ(ToJson({}), "{\"card\":\"unknown\",\"holder\":\"\",\"details\":[],\"photo\":false}");
}
