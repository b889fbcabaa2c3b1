#pragma once

#include <QString>

// The settings of one installation: section "Installation" of the executable's ini file,
// read afresh at every call. A missing file or key gives the compiled-in default.
namespace InstallationSettings {

// Start addresses of the service environments.
QString ProductionAddress();    // "https://", the host, "/"
QString DevelopmentAddress();   // "https://" and the host
QString PreProductionAddress(); // "https://" and the host
QString DemoAddress();          // "https://" and the host

// The host of the proxy endpoint, and the port it listens on.
QString ProxyHost();
inline constexpr quint16 ProxyPort = 80;

// The digest that the exit prompt's passphrase must match; no default.
QString ExitPassphrase();

// The page origins the page bridge answers; empty by default.
QString AllowedOrigins();

// A PEM file of CA certificates that HTTPS trusts beside the system's; none by default.
QString CaBundle();

// Whether the kiosk lets its keyboard open the browser's developer tools and Chromium take
// remote debugging: an integer other than zero; none by default.
QString KioskDeveloperTools();

// The remote-support program to start on request.
QString RemoteSupportTool();

} // namespace InstallationSettings
