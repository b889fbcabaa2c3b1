/*
 * Serves a test's pages from a temporary folder and tells from the recorded requests what was
 * fetched. Pages report back by requesting /report with a text as the query: ReportScript gives
 * them the function for it, and Reports decodes the texts. Handlers are mounted before the service
 * starts.
 */
#include "PageServer.h"

#include "EventWait.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

ServiceConfig WithPages(ServiceConfig config, const QTemporaryDir& folder)
{
    config.pagesDir = folder.path().toStdString();
    return config;
}

} // namespace

PageServer::PageServer(ServiceConfig config, std::vector<Mount> mounts)
    : m_service(WithPages(std::move(config), m_folder))
{
    for (Mount& mount : mounts)
        m_service.Mount(std::move(mount.prefix), std::move(mount.handler));
    m_service.Start();
}

ServiceConfig PageServer::Plain(const char* address)
{
    return {.address = address, .port = 0, .plain = true};
}

PageServer::~PageServer()
{
    m_service.Stop();
}

// A failed assertion ends only this function, not the test that called it. The name may contain
// folders, which are made as needed.
void PageServer::Write(const QString& name, const QByteArray& content) const
{
    QFile file(m_folder.filePath(name));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

QString PageServer::Url(const QString& path) const
{
    return QString::fromStdString(m_service.Url(path.toStdString()));
}

QString PageServer::Origin() const
{
    const QUrl url(Url(QStringLiteral("/")));
    // A URL without a port gets its scheme's default, so the origin names one either way.
    return QStringLiteral("%1://%2:%3")
        .arg(url.scheme(), url.host())
        .arg(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

QStringList PageServer::Gets(const QString& path) const
{
    QStringList targets;
    for (const RecordedRequest& request : m_service.Requests()) {
        const QString target = QString::fromStdString(request.Target());
        // The query is left out of the comparison but kept in the result: /report?done is found
        // under /report.
        if (request.Method() == "GET" && QUrl(target).path() == path)
            targets << target;
    }
    return targets;
}

QStringList PageServer::Reports() const
{
    QStringList texts;
    // The query stays encoded until this one decoding: "50%" travels as 50%25 and comes back
    // whole.
    for (const QString& target : Gets(QStringLiteral("/report")))
        texts << QUrl::fromPercentEncoding(QUrl(target).query(QUrl::FullyEncoded).toUtf8());
    return texts;
}

bool PageServer::WaitForReport(const QString& text, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return Reports().contains(text); }, timeout);
}

QByteArray ReportScript()
{
    // Encoding keeps characters such as & and # within the query, and no-store makes a repeated
    // report reach the service instead of the browser's cache.
    return "<script>function report(text) {"
           " fetch('/report?' + encodeURIComponent(text), {cache: 'no-store'}); }</script>";
}
