// The session controller's options, in the options.ini above the executable's folder, and its
// start.
#include "ClassDebug.h"
#include "ClassQuillarine.h"
#include "ExecutablePaths.h"
#include "ProductVersion.h"
#include "ProfileFile.h"
#include "TestInstallation.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Removes the options file before and after each test, so that none starts with options left by
// another.
class ControllerOptions : public testing::Test
{
protected:
    void SetUp() override { QFile::remove(TQuillarine::GetOptionsFileName()); }
    void TearDown() override { QFile::remove(TQuillarine::GetOptionsFileName()); }

    static void SetOption(const char* key, const QString& value)
    {
        ProfileFile options(TQuillarine::GetOptionsFileName());
        ASSERT_TRUE(options.WriteString(QStringLiteral("Quillarine"), QLatin1String(key), value));
    }
};

TEST_F(ControllerOptions, OptionsFileLivesInTheParentOfTheExecutablesFolder)
{
    // canonicalFilePath resolves the "..", and the folder must end in a separator for the appended
    // dots to be a path step.
    const QString parent =
        QFileInfo(ExecutablePaths::ExecutableFolder() + "..").canonicalFilePath();
    EXPECT_EQ(TQuillarine::GetOptionsFileName(), parent + QStringLiteral("/options.ini"));
}

TEST_F(ControllerOptions, ProxyAccountIsReadAfreshAndEmptyWhenMissing)
{
    // Made before any option is written, so the values found later can only come from reading the
    // file at each call.
    const TQuillarine controller;
    EXPECT_EQ(controller.GetProxyLogin(), QString());
    EXPECT_EQ(controller.GetProxyPassword(), QString());
    SetOption("ProxyLogin", QStringLiteral("kiosk"));
    EXPECT_EQ(controller.GetProxyLogin(), QLatin1String("kiosk"));
    EXPECT_EQ(controller.GetProxyPassword(), QString());
    // The semicolon and equals sign must come back as part of the value, not as a comment or a
    // second separator. The key is written in lower case on purpose of the lookup.
    SetOption("proxypassword", QStringLiteral("s3cret;=x"));
    SetOption("ProxyLogin", QStringLiteral("other"));
    EXPECT_EQ(controller.GetProxyLogin(), QLatin1String("other"));
    EXPECT_EQ(controller.GetProxyPassword(), QLatin1String("s3cret;=x"));
}

TEST(Controller, LogsItsStartAndKeepsTheCookie)
{
    DebugLog(QStringLiteral("Before the controller"));
    // Deleted after a first line was logged, so the text checked below is what the controller's
    // construction wrote. Only its end is compared, which leaves the start of the line free.
    QFile::remove(GetLogFileName());
    TQuillarine controller;
    EXPECT_TRUE(
        DebugLogText().endsWith(QStringLiteral(" Starting ") + Product::BuildDate + "\r\n"));
    EXPECT_EQ(controller.GetCookie(), QString());
    controller.SetCookie(QStringLiteral("session=1"));
    EXPECT_EQ(controller.GetCookie(), QLatin1String("session=1"));
}

} // namespace
