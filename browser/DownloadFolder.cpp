#include "DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

DownloadFolder::DownloadFolder()
    : DownloadFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
{}

DownloadFolder::DownloadFolder(const QString& path)
    : m_path(path)
{}

bool DownloadFolder::Make() const
{
    return !m_path.isEmpty() && QDir().mkpath(m_path);
}

bool DownloadFolder::Holds(const QString& fileName) const
{
    const QFileInfo file(fileName);
    // The engine would write through a link, even a dangling one, to wherever it points.
    if (file.isSymLink() || (file.exists() && !file.isFile()))
        return false;
    const QString folder = QFileInfo(m_path).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == folder;
}
