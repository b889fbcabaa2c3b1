/*
 * Runs MaskCredentialHeaders over a table of header texts and compares each result with the exact
 * text expected. In the expected results a credential's value gives way to its length, while
 * names, separators, line ends and other headers stay as they were.
 */
#include "HeaderMask.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase
{
    const char* what;
    const char* headers;
    const char* logged;
};

// The count leaves out the separator, the blank after it and the line end: "session=4f1c2a;
// Secure" gives 14 + 2 + 6 = 22. A continuation line is counted by itself and keeps its leading
// blank or tab, so "path=/secret" gives 12.
const MaskCase MaskCases[] = {
    {"the applet's lines",
     "HTTP/1.1 200 OK\r\nSet-Cookie=session=4f1c2a; Secure\r\nX-AppletProtocol-Type=Error\r\n",
     "HTTP/1.1 200 OK\r\nSet-Cookie=(masked, 22 characters)\r\nX-AppletProtocol-Type=Error\r\n"},
    {"every credential name, in any letter case",
     "cookie=a=1\nAUTHORIZATION=Basic dXNlcjpwdw==\nProxy-Authorization=Basic cDpx\n",
     "cookie=(masked, 3 characters)\nAUTHORIZATION=(masked, 18 characters)\n"
     "Proxy-Authorization=(masked, 10 characters)\n"},
    {"raw lines, with or without a blank after the colon",
     "Set-Cookie: a=1\r\nSet-Cookie:b=22\r\nSet-Cookie : c=3",
     "Set-Cookie: (masked, 3 characters)\r\nSet-Cookie:(masked, 4 characters)\r\n"
     "Set-Cookie : (masked, 3 characters)"},
    {"a continuation line goes with its header",
     "Set-Cookie=a=1;\r\n\tpath=/secret\r\n Domain=x\r\nX-Next=  kept\r\n",
     "Set-Cookie=(masked, 4 characters)\r\n\t(masked, 12 characters)\r\n (masked, 8 characters)\r\n"
     "X-Next=  kept\r\n"},
    {"a line ended by a lone CR", "X-A=1\rCookie=s=1\r", "X-A=1\rCookie=(masked, 3 characters)\r"},
    {"names that only look alike are kept",
     "X-Set-Cookie=1\r\nCookies=2\r\nX-Note=Cookie: 3\r\nWWW-Authenticate=Basic realm=\"x\"\r\n",
     "X-Set-Cookie=1\r\nCookies=2\r\nX-Note=Cookie: 3\r\nWWW-Authenticate=Basic realm=\"x\"\r\n"},
    {"an empty value", "Cookie=\r\n", "Cookie=(masked, 0 characters)\r\n"},
    {"nothing", "", ""},
};

TEST(HeaderMask, CredentialValuesGiveWayToTheirLength)
{
    for (const MaskCase& test : MaskCases) {
        // Names the row in a failure, as the rows share one check.
        SCOPED_TRACE(test.what);
        EXPECT_EQ(MaskCredentialHeaders(QString::fromLatin1(test.headers)).toStdString(),
                  test.logged);
    }
}

} // namespace
