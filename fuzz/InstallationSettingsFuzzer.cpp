// The installation settings, read from an executable's ini file of any content. The input is
// the file. Properties: the settings are the same whether the file's lines end in CR LF or LF;
// and as the first section and the first key of a name win, another [Installation] section
// added at the end changes no setting that the file already gives.
#include "ExecutablePaths.h"
#include "FuzzInput.h"
#include "InstallationSettings.h"

#include <QFile>

#include <functional>

namespace {

using Setting = std::function<QString()>;

const Setting Settings[] = {
    &InstallationSettings::ProductionAddress,
    &InstallationSettings::DevelopmentAddress,
    &InstallationSettings::PreProductionAddress,
    &InstallationSettings::DemoAddress,
    &InstallationSettings::ProxyHost,
    &InstallationSettings::ExitPassphrase,
    &InstallationSettings::AllowedOrigins,
    &InstallationSettings::CaBundle,
    &InstallationSettings::RemoteSupportTool,
};

constexpr char LaterSection[] =
    "\r\n[installation]\r\nProductionAddress=later\r\nDevelopmentAddress=later\r\n"
    "PreProductionAddress=later\r\nDemoAddress=later\r\nProxyHost=later\r\n"
    "ExitPassphrase=later\r\nAllowedOrigins=later\r\nCaBundle=later\r\n"
    "RemoteSupportTool=later\r\n";

void SetIniFile(const QByteArray& content)
{
    QFile file(ExecutablePaths::IniFileName());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file = InputBytes(data, size);
    SetIniFile(QByteArray());
    QStringList defaults;
    for (const Setting& setting : Settings)
        defaults.append(setting());

    SetIniFile(file);
    QStringList values;
    for (const Setting& setting : Settings)
        values.append(setting());

    SetIniFile(QByteArray(file).replace("\r\n", "\n"));
    for (qsizetype i = 0; i < values.size(); ++i)
        FUZZ_CHECK(Settings[i]() == values.at(i));

    SetIniFile(file + LaterSection);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString value = Settings[i]();
        if (value != QLatin1String("later"))
            FUZZ_CHECK(value == values.at(i));
        else
            FUZZ_CHECK(values.at(i) == defaults.at(i) || values.at(i) == value);
    }
    return 0;
}
