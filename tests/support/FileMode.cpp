/*
 * Reads a path's mode with lstat and drops the file type bits with a mask.
 */
#include "FileMode.h"

#include <QFile>

#include <sys/stat.h>

mode_t FileMode(const QString& fileName)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(fileName).constData(), &status) == 0 ? status.st_mode & 07777
                                                                          : 0;
}
