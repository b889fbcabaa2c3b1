/*
 * Builds a separate installation of quillarine-read for a test suite: it starts the service
 * counterpart, copies the program into a temporary folder and writes the ini file beside it. The
 * destructor stops the service.
 */
#include "ReadToolInstall.h"

#include "ProfileFile.h"

#include <QFile>

#include <gtest/gtest.h>

// m_program takes its path from m_folder, so the folder must stay declared before it. The ini
// file's name is the program's path plus ".ini", as in quillarine-read.ini.
ReadToolInstall::ReadToolInstall(const char* serviceAddress)
    : m_service(ServiceConfig{.address = serviceAddress, .port = 443, .pkiDir = QUILLARINE_PKI_DIR})
    , m_program(m_folder.filePath(QStringLiteral("quillarine-read")))
{
    m_service.Start();
    EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLARINE_READ), m_program));
    EXPECT_TRUE(ProfileFile(m_program + QStringLiteral(".ini"))
                    .WriteString(QStringLiteral("Installation"), QStringLiteral("CaBundle"),
                                 QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem")));
}

ReadToolInstall::~ReadToolInstall()
{
    m_service.Stop();
}
