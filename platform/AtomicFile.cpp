#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the rename itself survive a power cut; the content is in place either way.
void SyncFolderOf(const QString& fileName)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

} // namespace

bool WriteFileAtomically(const QString& fileName, const QByteArray& content,
                         std::optional<mode_t> mode)
{
    QSaveFile file(fileName);
    // Writing in place when the folder refuses a temporary file would lose atomicity.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile renames without syncing: after a power cut the new name could hold no data.
    if ((mode && ::fchmod(file.handle(), *mode) != 0) || file.write(content) != content.size() ||
        !file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    SyncFolderOf(fileName);
    return true;
}
