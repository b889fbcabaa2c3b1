#pragma once

#include <QString>
#include <QTemporaryDir>

// A home folder whose NSS database trusts the test CA: the browser verifies the service
// counterpart's certificate against it, as it would a real service's against the system's.
// Made with certutil; fails the test when it cannot be.
class TrustedHome
{
public:
    explicit TrustedHome(const QString& caFile);

    QString Path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};
