// The installation's settings, read from the ini file beside the executable.
#include "InstallationSettings.h"
#include "ExecutablePaths.h"
#include "TestInstallation.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Both hooks delete the ini file, before and after a test, so that a test finds no settings left
// by an earlier one and leaves none to those that follow. The result of remove is ignored because
// a missing file is the wanted state.
class InstallationSettingsTest : public testing::Test
{
protected:
    void SetUp() override { QFile::remove(ExecutablePaths::IniFileName()); }
    void TearDown() override { QFile::remove(ExecutablePaths::IniFileName()); }
};

TEST_F(InstallationSettingsTest, DefaultsWithoutAnIniFile)
{
    // The comparison is exact: the production default ends in a slash while the other three
    // addresses do not.
    EXPECT_EQ(InstallationSettings::ProductionAddress(),
              QLatin1String("https://www.quillarine.example/"));
    EXPECT_EQ(InstallationSettings::DevelopmentAddress(),
              QLatin1String("https://dev.quillarine.example"));
    EXPECT_EQ(InstallationSettings::PreProductionAddress(),
              QLatin1String("https://preprod.quillarine.example"));
    EXPECT_EQ(InstallationSettings::DemoAddress(),
              QLatin1String("https://demo.quillarine.example"));
    EXPECT_EQ(InstallationSettings::ProxyHost(), QLatin1String("proxy.quillarine.example"));
    EXPECT_EQ(InstallationSettings::ExitPassphrase(), QString());
    EXPECT_EQ(InstallationSettings::AllowedOrigins(), QString());
    EXPECT_EQ(InstallationSettings::CaBundle(), QString());
    EXPECT_EQ(InstallationSettings::RemoteSupportTool(), QLatin1String("TeamViewerQS.exe"));
}

TEST_F(InstallationSettingsTest, ReadsEachKeyAfreshFromTheExecutablesIni)
{
    const std::pair<const char*, QString (*)()> keys[] = {
        {"ProductionAddress", InstallationSettings::ProductionAddress},
        {"DevelopmentAddress", InstallationSettings::DevelopmentAddress},
        {"PreProductionAddress", InstallationSettings::PreProductionAddress},
        {"DemoAddress", InstallationSettings::DemoAddress},
        {"ProxyHost", InstallationSettings::ProxyHost},
        {"ExitPassphrase", InstallationSettings::ExitPassphrase},
        {"AllowedOrigins", InstallationSettings::AllowedOrigins},
        {"CaBundle", InstallationSettings::CaBundle},
        {"RemoteSupportTool", InstallationSettings::RemoteSupportTool},
    };
    for (const auto& [key, read] : keys) {
        // The value names its own key, so a function that reads a neighbour's key fails: ProxyHost
        // must return "value of ProxyHost", while the keys before it in the table already hold
        // "changed".
        const QString value = QStringLiteral("value of ") + QLatin1String(key);
        SetInstallationSetting(QLatin1String(key), value);
        EXPECT_EQ(read(), value) << key;
        // The second write to the same key shows that nothing is cached: a function that kept its
        // first answer would still return the "value of" text here.
        SetInstallationSetting(QLatin1String(key), QStringLiteral("changed"));
        EXPECT_EQ(read(), QLatin1String("changed")) << key;
    }
}

} // namespace
