#pragma once

#include "DemoService.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

// Test pages served from a folder of their own by the service counterpart, which also plays
// the applet protocol's service side. A page tells the test what it saw by fetching "/report?"
// and a text: the counterpart records the request, and Reports gives the texts back in order.
class PageServer
{
public:
    // Requests whose target begins with the prefix go to the handler in place of the pages and
    // the applet protocol.
    struct Mount
    {
        std::string prefix;
        HttpServer::Handler handler;
    };

    // The pages folder is the server's own; the rest of the configuration is the caller's.
    explicit PageServer(ServiceConfig config, std::vector<Mount> mounts = {});
    // Over plain HTTP on the address and a free port.
    static ServiceConfig Plain(const char* address);
    ~PageServer();

    void Write(const QString& name, const QByteArray& content) const;
    QString Url(const QString& path) const;
    QString Origin() const;

    DemoService& Service() { return m_service; }
    // The targets of the GET requests for the path, query included, in arrival order.
    QStringList Gets(const QString& path) const;
    QStringList Reports() const;
    bool WaitForReport(const QString& text, std::chrono::milliseconds timeout) const;

private:
    QTemporaryDir m_folder;
    DemoService m_service;
};

// The script of a page that reports: report(text).
QByteArray ReportScript();
