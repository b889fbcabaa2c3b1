#pragma once

#include <QString>
#include <QTemporaryDir>

// A server certificate for one IP address that no CA vouches for, made afresh with its key by
// openssl; fails the test when it cannot be made.
class SelfSignedCertificate
{
public:
    explicit SelfSignedCertificate(const QString& address);

    QString CertificateFile() const { return m_folder.filePath(QStringLiteral("certificate.pem")); }
    QString KeyFile() const { return m_folder.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir m_folder;
};
