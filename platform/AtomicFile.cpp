#include "AtomicFile.h"

#include <QSaveFile>

bool WriteFileAtomically(const QString& fileName, const QByteArray& content)
{
    QSaveFile file(fileName);
    // Writing in place when the folder refuses a temporary file would lose atomicity.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
