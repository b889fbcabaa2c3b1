#include "InstallationSettings.h"

#include "ExecutablePaths.h"
#include "IniSections.h"
#include "ProfileFile.h"

namespace InstallationSettings {

namespace {

// defaultValue stands in only when the file cannot be opened or the section or key is not found; a
// key present with nothing after "=" gives an empty string.
QString Read(const char* key, const QString& defaultValue = {})
{
    return ProfileFile(ExecutablePaths::IniFileName())
        .ReadString(IniSections::Installation, QLatin1String(key), defaultValue);
}

} // namespace

QString ProductionAddress()
{
    return Read("ProductionAddress", QStringLiteral("https://www.quillarine.example/"));
}

QString DevelopmentAddress()
{
    return Read("DevelopmentAddress", QStringLiteral("https://dev.quillarine.example"));
}

QString PreProductionAddress()
{
    return Read("PreProductionAddress", QStringLiteral("https://preprod.quillarine.example"));
}

QString DemoAddress()
{
    return Read("DemoAddress", QStringLiteral("https://demo.quillarine.example"));
}

QString ProxyHost()
{
    return Read("ProxyHost", QStringLiteral("proxy.quillarine.example"));
}

QString ExitPassphrase()
{
    return Read("ExitPassphrase");
}

QString AllowedOrigins()
{
    return Read("AllowedOrigins");
}

QString CaBundle()
{
    return Read("CaBundle");
}

QString KioskDeveloperTools()
{
    return Read("KioskDeveloperTools");
}

QString RemoteSupportTool()
{
    return Read("RemoteSupportTool", QStringLiteral("TeamViewerQS.exe"));
}

} // namespace InstallationSettings
