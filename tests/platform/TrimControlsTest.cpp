/*
 * Checks both overloads of TrimControls, for bytes and for QString, with the same cases.
 */
#include "TrimControls.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimControls, RemovesBlanksAndControlCharactersAtBothEndsOnly)
{
    // The first literal is split so that \x1B does not swallow the digits 3B67. The explicit
    // length keeps the zero bytes. 0x7F is not trimmed.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {" \t\r\n\x01\x1B"
         "3B67 00\x7F\x1F\r\n",
         "3B67 00\x7F"},
        {QByteArray("\0a\0", 3), "a"},
        {"a \x01 b", "a \x01 b"},
        {"\xC3\xA9 ", "\xC3\xA9"},
        {" \x01\x02 ", ""},
        {"", ""},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(TrimControls(text), trimmed);
        EXPECT_EQ(TrimControls(QString::fromUtf8(text)), QString::fromUtf8(trimmed));
    }
    // Beyond 0x20 nothing counts as blank, not even a no-break space.
    EXPECT_EQ(TrimControls(QString::fromUtf8("\xC2\xA0x\xC2\xA0")),
              QString::fromUtf8("\xC2\xA0x\xC2\xA0"));
}

} // namespace
