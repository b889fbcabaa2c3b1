#pragma once

#include "CurlLibrary.h"

#include <QByteArray>
#include <QStringList>

// Whom the fallback client trusts: the system's store, plus the installation's CaBundle
// (read afresh) and the "curl-ca-bundle.crt" found beside the executable when libcurl was
// loaded. Debian's libcurl keeps its system CA folder when it is given a CA file, so one
// extra file is given by name; libcurl takes only one file, so two are given as their PEM
// text joined in memory.
class FallbackTrust
{
public:
    FallbackTrust();

    // Sets the handle's CA options; with no extra file, libcurl's own defaults stay.
    void Apply(const CurlEntryPoints& curl, CURL* handle) const;

private:
    QStringList m_files;   // those that exist, each once
    QByteArray m_fileName; // the one extra file, as the file system names it
    QByteArray m_pem;      // the extra files' text, when there is more than one
};
