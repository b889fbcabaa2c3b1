#pragma once

#include <QObject>
#include <QString>

class BrowserWindow;
class QWebEngineDownloadRequest;

// One download that the user agreed to save: the engine writes it into the chosen file,
// replacing a file of that name, and the status bar shows its progress. The handler belongs to
// the download and goes with it.
class TCefStreamDownloadHandler : public QObject
{
    Q_OBJECT
public:
    // Starts the download into fileName; to be made inside the engine's download request.
    TCefStreamDownloadHandler(QWebEngineDownloadRequest& download, const QString& fileName,
                              BrowserWindow& window);

private:
    void OnDataReceived();
    void OnDownloadComplete();

    QWebEngineDownloadRequest& m_download;
    BrowserWindow& m_window;
};
