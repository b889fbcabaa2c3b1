// The log file carries 8-bit text in the locale's code set, as the ini files and the status
// bar do, whatever Qt itself would make of the locale.
#include "ClassDebug.h"
#include "DebugLogEnvironment.h"
#include "LogLines.h"
#include "TestLocales.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(DebugLogCodePage, WritesTheMessageInTheLocalesCodeSet)
{
    const TestLocales locales{{"fr_BE", "ISO-8859-1"}};
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "fr_BE.ISO-8859-1")) << "localedef made no locale";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DebugLogEnvironment::SetFolder(folder.path());

    DebugLog(QStringLiteral("Carte refus\u00e9e: \u00ab 3B \u00bb"));
    const QByteArray bytes = ReadLogBytes(GetLogFileName());
    std::setlocale(LC_CTYPE, "C.UTF-8");
    EXPECT_TRUE(bytes.endsWith("Carte refus\xe9"
                               "e: \xab 3B \xbb\r\n"))
        << bytes.toHex().toStdString();
}

} // namespace
