#include "DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool SameFolder(const QString& first, const QString& second)
{
    const QString one = QFileInfo(first).canonicalFilePath();
    const QString other = QFileInfo(second).canonicalFilePath();
    if (one.isEmpty() || other.isEmpty())
        return QFileInfo(first).absoluteFilePath() == QFileInfo(second).absoluteFilePath();
    return one == other;
}

// The desktop's downloads location, unless that is the home folder itself (as a desktop
// without its user folders says), where a download could take the name of the account's own
// files: then a folder of its own in it.
QString DownloadLocation()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString home = QDir::homePath();
    if (location.isEmpty() || SameFolder(location, home))
        return QDir(home).filePath(QStringLiteral("Downloads"));
    return location;
}

} // namespace

DownloadFolder::DownloadFolder()
    : DownloadFolder(DownloadLocation())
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
    // The engine would write through a link, even a dangling one, to wherever it points. A
    // hidden name is a shell's or a program's settings, never a download.
    if (file.isSymLink() || (file.exists() && !file.isFile()) ||
        file.fileName().startsWith(QLatin1Char('.')))
        return false;
    const QString folder = QFileInfo(m_path).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == folder;
}
