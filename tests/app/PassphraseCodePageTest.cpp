// The exit passphrase is typed in the locale's code set: the digest that the command prints
// must be the one of the text the kiosk's exit prompt would get.
#include "ClientInstall.h"
#include "PassphraseDigest.h"
#include "TestLocales.h"

#include <gtest/gtest.h>

namespace {

TEST(PassphraseCodePage, HashPassphraseReadsTheLineInTheLocalesCodeSet)
{
    const TestLocales locales{{"fr_BE", "ISO-8859-1"}};
    const QByteArray savedLocale = qgetenv("LC_ALL");
    qputenv("LC_ALL", "fr_BE.ISO-8859-1");
    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    int exitCode = -1;
    QByteArray output;
    const bool ended = install.Run({"--hash-passphrase"}, "\xe9t\xe9 2026\n", exitCode, output);
    qputenv("LC_ALL", savedLocale);
    ASSERT_TRUE(ended);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(PassphraseDigest::Verify(QString::fromLatin1(output).trimmed(),
                                       QStringLiteral("\u00e9t\u00e9 2026")),
              PassphraseDigest::Check::Matches);
}

} // namespace
