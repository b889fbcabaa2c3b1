/*
 * Starts the service on port 443 and installs a copy of the program whose ini file points CaBundle
 * at the test's server CA.
 */
#include "ReadToolInstall.h"

#include "TestInstallation.h"

ReadToolInstall::ReadToolInstall(const QString& program, const char* serviceAddress)
    : m_service(ServiceConfig{.address = serviceAddress, .port = 443, .pkiDir = QUILLARINE_PKI_DIR})
    , m_program(m_folder.InstallProgram(program, QString()))
{
    m_service.Start();
    SetInstallationSetting(m_program + QStringLiteral(".ini"), QStringLiteral("CaBundle"),
                           QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem"));
}

ReadToolInstall::~ReadToolInstall()
{
    m_service.Stop();
}
