#include "CodePage.h"

#include "QtPrinters.h"
#include "TestLocales.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

namespace {

// Locales with 8-bit code sets, built for the test: a fresh system has only C and C.UTF-8.
class CodePageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_locales = std::make_unique<TestLocales>(
            std::initializer_list<std::pair<const char*, const char*>>{{"fr_BE", "ISO-8859-1"},
                                                                       {"fr_BE", "CP1252"},
                                                                       {"ja_JP", "EUC-JP"},
                                                                       {"zh_HK", "BIG5-HKSCS"}});
    }

    static void TearDownTestSuite() { s_locales.reset(); }

    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

    // Fails the test when the locale is not there ("localedef" comes with the locales package).
    static ::testing::AssertionResult UseLocale(const char* name)
    {
        if (std::setlocale(LC_CTYPE, name))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "locale " << name << " is not available";
    }

    static std::unique_ptr<TestLocales> s_locales;
};

std::unique_ptr<TestLocales> CodePageTest::s_locales;

struct Conversion
{
    const char* locale;
    QByteArray text; // UTF-8
    QByteArray ansi;
};

const Conversion RoundTrips[] = {
    {"C", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"C.UTF-8", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"fr_BE.ISO-8859-1", "caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},
    {"fr_BE.CP1252", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
    {"ja_JP.EUC-JP", "a\xE3\x81\x82", "a\xA4\xA2"},
    {"fr_BE.ISO-8859-1", QByteArray("a\0b", 3), QByteArray("a\0b", 3)},
    // Sequences that stand for two characters, a letter and its combining mark, and the letter
    // alone: the C library hands over the second character, or the first, one call late.
    {"zh_HK.BIG5-HKSCS", "\xC3\x8A\xCC\x84=", "\x88\x62="},
    {"zh_HK.BIG5-HKSCS", "a\xC3\x8A\xCC\x8C\xC3\xAA\xCC\x84\xC3\xAA\xCC\x8C",
     "a\x88\x64\x88\xA3\x88\xA5"},
    {"zh_HK.BIG5-HKSCS", QByteArray("\xC3\x8A\xCC\x84\0=", 6), QByteArray("\x88\x62\0=", 4)},
    {"zh_HK.BIG5-HKSCS", "\xC3\x8A=\xC3\x8A", "\x88\x66=\x88\x66"},
};

TEST_F(CodePageTest, ConvertsWithTheLocalesCodeSet)
{
    for (const Conversion& test : RoundTrips) {
        SCOPED_TRACE(test.locale);
        ASSERT_TRUE(UseLocale(test.locale));
        const QString text = QString::fromUtf8(test.text);
        EXPECT_EQ(ToAnsi(text), test.ansi);
        EXPECT_EQ(FromAnsi(test.ansi), text);
    }
}

TEST_F(CodePageTest, CharactersOutsideTheCodeSetBecomeQuestionMarks)
{
    const Conversion cases[] = {
        {"fr_BE.ISO-8859-1", "1 \xE2\x82\xAC = 40 \xC5\x9F", "1 ? = 40 ?"},
        {"fr_BE.CP1252", "\xC4\x81\xE2\x82\xAC", "?\x80"},
        {"ja_JP.EUC-JP", "\xE2\x82\xAC\xE3\x81\x82", "?\xA4\xA2"},
        // The C library writes these as the backslash and the tilde, which read back as such.
        {"ja_JP.EUC-JP", "\xC2\xA5\xE2\x80\xBE\\~", "??\\~"},
        // The letter held back in case a combining mark follows is still written.
        {"zh_HK.BIG5-HKSCS", "\xC3\x8A\xEA\xB0\x80=", "\x88\x66?="},
    };
    for (const Conversion& test : cases) {
        SCOPED_TRACE(test.locale);
        ASSERT_TRUE(UseLocale(test.locale));
        EXPECT_EQ(ToAnsi(QString::fromUtf8(test.text)), test.ansi);
    }
}

TEST_F(CodePageTest, InvalidBytesBecomeReplacementCharacters)
{
    const Conversion cases[] = {
        {"fr_BE.CP1252",
         "a\xEF\xBF\xBD"
         "b",
         "a\x81"
         "b"},
        {"ja_JP.EUC-JP", "a\xEF\xBF\xBD", "a\xA4"},
        {"ja_JP.EUC-JP",
         "\xEF\xBF\xBD"
         "a",
         "\xFF"
         "a"},
        {"C.UTF-8", "\xEF\xBF\xBD", "\xE9"},
    };
    for (const Conversion& test : cases) {
        SCOPED_TRACE(test.locale);
        ASSERT_TRUE(UseLocale(test.locale));
        EXPECT_EQ(FromAnsi(test.ansi), QString::fromUtf8(test.text));
    }
}

} // namespace
