/*
 * Chooses the address the client opens at start from the command line, the terminal id and a page
 * language.
 */
#include "StartAddress.h"

#include "InstallationSettings.h"

QString PageLanguage(QLocale::Language language)
{
    switch (language) {
    case QLocale::Dutch:
        return QStringLiteral("nl");
    case QLocale::English:
        return QStringLiteral("en");
    default:
        return QStringLiteral("fr");
    }
}

QString ComposeStartAddress(const CommandLine& commandLine, const QString& terminalId,
                            const QString& language)
{
    const QString& environment = commandLine.Environment;
    // Names match exactly, in lower case; any other value, an empty one included, falls through to
    // production. Each of the three named environments wins over connect mode.
    if (environment == QStringLiteral("dev"))
        return InstallationSettings::DevelopmentAddress();
    if (environment == QStringLiteral("preprod"))
        return InstallationSettings::PreProductionAddress();
    if (environment == QStringLiteral("demo"))
        return InstallationSettings::DemoAddress();
    if (commandLine.IsConnectMode())
        return InstallationSettings::ProductionAddress() +
               QStringLiteral("scripts/android/?guid=") + terminalId;
    // With language nl and id 12 the production address is followed by
    // nl/scripts/quillarine/?guid=12.
    return InstallationSettings::ProductionAddress() + language +
           QStringLiteral("/scripts/quillarine/?guid=") + terminalId;
}
