#pragma once

#include "DemoService.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// quillarine-read as a technician installs it: a copy of the program in a folder of its own,
// whose ini file trusts the test CA and where its debug log stays, and a service counterpart on
// an address of the test's own for it to talk to.
class ReadToolInstall
{
public:
    explicit ReadToolInstall(const char* serviceAddress);
    ~ReadToolInstall();
    ReadToolInstall(const ReadToolInstall&) = delete;
    ReadToolInstall& operator=(const ReadToolInstall&) = delete;

    DemoService& Service() { return m_service; }
    const QString& Program() const { return m_program; }
    QString Url(const char* path) const { return QString::fromStdString(m_service.Url(path)); }

private:
    DemoService m_service;
    QTemporaryDir m_folder;
    QString m_program;
};
