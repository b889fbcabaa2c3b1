/*
 * Starts tinyproxy as a child process on a configuration written to a temporary folder, and holds
 * the constructor until the proxy accepts a TCP connection or the tries run out.
 */
#include "TinyProxy.h"

#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

TinyProxy::TinyProxy(const char* address, const QString& login, const QString& password)
{
    // gtest's fatal assertions need a function that returns void, which a constructor is not, so
    // the work sits in Start.
    Start(address, login, password);
}

void TinyProxy::Start(const char* address, const QString& login, const QString& password)
{
    const QString configuration = m_folder.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(configuration);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("Port 80\nListen ") + address +
               "\nTimeout 120\nLogLevel Connect\nMaxClients 20\nAllow 127.0.0.0/8\n"
               "ConnectPort 443\nBasicAuth " +
               login.toUtf8() + ' ' + password.toUtf8() + "\nLogFile \"" +
               m_folder.filePath(QStringLiteral("tinyproxy.log")).toLocal8Bit() + "\"\n");
    file.close();
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // -d keeps tinyproxy in the foreground; otherwise it would fork away and the destructor's kill
    // would miss it.
    m_process.start(QStringLiteral("tinyproxy"),
                    {QStringLiteral("-d"), QStringLiteral("-c"), configuration});
    ASSERT_TRUE(m_process.waitForStarted());
    // A refused connection returns early, so the 100 tries last between about 5 and 15 seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QLatin1String(address), 80);
        if (probe.waitForConnected(100))
            return;
        QThread::msleep(50);
    }
    FAIL() << "tinyproxy does not listen on " << address;
}

TinyProxy::~TinyProxy()
{
    m_process.kill();
    m_process.waitForFinished();
}

QString TinyProxy::Log() const
{
    QFile file(m_folder.filePath(QStringLiteral("tinyproxy.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
