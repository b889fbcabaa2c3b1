#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// tinyproxy on port 80 of a loopback address, asking for one Basic account and tunnelling to
// port 443 only; it logs the connections it makes into a file of its own. Fails the test when
// it does not listen.
class TinyProxy
{
public:
    TinyProxy(const char* address, const QString& login, const QString& password);
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    QString Log() const;

private:
    void Start(const char* address, const QString& login, const QString& password);

    QTemporaryDir m_folder;
    QProcess m_process;
};
