/*
 * Checks the texts SystemMessageText finds for errno values and for PC/SC codes from 0x80100000
 * up, first by exact text and then by a sweep over both ranges, and the fixed width of HexCode.
 */
#include "SystemMessage.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemMessageText, GivesTheSystemsTextWithoutTrailingStop)
{
    const std::pair<quint32, const char*> cases[] = {
        {0x8010000B, "Sharing violation"},     // SCARD_E_SHARING_VIOLATION
        {0x8010001D, "Service not available"}, // SCARD_E_NO_SERVICE
        {0x80100014, "Unknown error"},         // SCARD_F_UNKNOWN_ERROR has a text of its own
        {0x80100069, "Card was removed"},      // SCARD_W_REMOVED_CARD
        {0, "Success"},
        {2, "No such file or directory"},
        {14, "Bad address"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SystemMessageText(code), QString::fromLatin1(text));
    }
}

TEST(SystemMessageText, IsEmptyForCodesWithoutText)
{
    // The u suffixes give all elements one type, which the braced list needs: 0x7FFFFFFF and
    // 100000 alone would be int. Comparing with QString() accepts a null and an empty text alike.
    for (const quint32 code :
         {0x80100000u, 0x80100018u, 0x801000FFu, 0x80004005u, 0x7FFFFFFFu, 0xFFFFFFFFu, 100000u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SystemMessageText(code), QString());
    }
}

TEST(SystemMessageText, NeverEndsInBlankLineBreakOrStop)
{
    int texts = 0;
    // Looks up 512 codes, 256 from each base. Those without text are skipped, as back() needs a
    // character.
    for (quint32 code = 0; code < 0x100; ++code) {
        for (const quint32 base : {0u, 0x80100000u}) {
            const QString text = SystemMessageText(base + code);
            if (text.isEmpty())
                continue;
            ++texts;
            EXPECT_FALSE(text.back().isSpace() || text.back() == QLatin1Char('.'))
                << text.toStdString();
        }
    }
    // The loop proves nothing unless it met texts (the PC/SC ones all end in a full stop).
    EXPECT_GT(texts, 100);
}

TEST(HexCode, IsEightUpperCaseDigits)
{
    // Short codes are padded with zeros: 0xABC gives 00000ABC.
    const std::pair<quint32, const char*> cases[] = {
        {0x8010000B, "8010000B"}, {0, "00000000"}, {0xABC, "00000ABC"}, {0xFFFFFFFF, "FFFFFFFF"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(HexCode(code), QString::fromLatin1(text));
}

} // namespace
