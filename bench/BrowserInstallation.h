#pragma once

#include "BrowserRun.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

// The client and the minimal view, copied into one installation folder of their own: the
// client beside its ini file, whose demo environment starts at the start address, with a
// runtime folder and a machine store of its own. Both run on the display.
class BrowserInstallation
{
public:
    BrowserInstallation(const QByteArray& display, const std::string& startAddress);
    BrowserInstallation(const BrowserInstallation&) = delete;
    BrowserInstallation& operator=(const BrowserInstallation&) = delete;

    // False when the folder could not be made; it has said why on stderr.
    bool Ready() const { return m_ready; }
    BrowserProgram Client() const;
    BrowserProgram MinimalView() const;

private:
    // The copy's path; empty when it could not be made.
    QString Install(const QString& program) const;
    bool WriteClientIni() const;

    QTemporaryDir m_folder;
    std::string m_startAddress;
    std::vector<std::string> m_environment;
    QString m_client;
    QString m_view;
    bool m_ready = false;
};
