#pragma once

#include "DemoService.h"
#include "TestFolder.h"

#include <QString>

// quillarine-read as a technician installs it: a copy of the program in a folder of its own,
// whose ini file trusts the test CA and where its debug log stays, and a service counterpart on
// an address of the test's own for it to talk to.
class ReadToolInstall
{
public:
    // program: quillarine-read's executable, to copy.
    ReadToolInstall(const QString& program, const char* serviceAddress);
    ~ReadToolInstall();
    ReadToolInstall(const ReadToolInstall&) = delete;
    ReadToolInstall& operator=(const ReadToolInstall&) = delete;

    DemoService& Service() { return m_service; }
    const QString& Program() const { return m_program; }
    QString Url(const char* path) const { return QString::fromStdString(m_service.Url(path)); }

private:
    DemoService m_service;
    TestFolder m_folder;
    QString m_program;
};
