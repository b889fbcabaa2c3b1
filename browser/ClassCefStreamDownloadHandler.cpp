/*
 * Takes over one engine download: the constructor fixes the target, connects the signals and only
 * then accepts, after which the signals alone drive the handler. As a child of the download it
 * never outlives the download it refers to. The window is held by reference and must outlive both.
 */
#include "ClassCefStreamDownloadHandler.h"

#include "BrowserWindow.h"
#include "ClassDebug.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

TCefStreamDownloadHandler::TCefStreamDownloadHandler(QWebEngineDownloadRequest& download,
                                                     const QString& fileName, BrowserWindow& window)
    : QObject(&download)
    , m_download(download)
    , m_window(window)
{
    // With the name given as well as the folder, the engine replaces a file of that name
    // instead of inventing a new one beside it.
    const QFileInfo target(fileName);
    // Folder and name must be set before accept(); the engine takes no change to them afterwards.
    download.setDownloadDirectory(target.absolutePath());
    download.setDownloadFileName(target.fileName());
    connect(&download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &TCefStreamDownloadHandler::OnDataReceived);
    connect(&download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            &TCefStreamDownloadHandler::OnDownloadComplete);
    download.accept();
}

void TCefStreamDownloadHandler::OnDataReceived()
{
    // A Kb is 1000 bytes here and the division drops the rest: 1999 bytes show as 1 Kb.
    m_window.SetStatusText(
        QStringLiteral("Downloading ... %1 Kb").arg(m_download.receivedBytes() / 1000));
}

void TCefStreamDownloadHandler::OnDownloadComplete()
{
    if (!m_download.isFinished())
        return;
    if (m_download.state() == QWebEngineDownloadRequest::DownloadCompleted) {
        m_window.SetStatusText(QStringLiteral("Download complete"));
        return;
    }
    // A cancelled or interrupted download also counts as finished; it is only logged, and the
    // status bar keeps its last progress text.
    DebugLog(QStringLiteral("Download of %1 ended unfinished: %2")
                 .arg(QFileInfo(QDir(m_download.downloadDirectory()), m_download.downloadFileName())
                          .filePath(),
                      m_download.interruptReasonString()));
}
