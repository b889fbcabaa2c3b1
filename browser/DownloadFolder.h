#pragma once

#include <QString>

// The one folder a kiosk saves downloads into: the user's standard downloads location, or
// "Downloads" in the home folder where that location is the home folder itself. A file chosen
// for a download must lie right in it, under a name that does not begin with a dot, so that
// nobody at the kiosk can write over the account's other files.
class DownloadFolder
{
public:
    DownloadFolder();
    explicit DownloadFolder(const QString& path);

    const QString& Path() const { return m_path; }
    // Makes the folder where it is missing; false when it is not there after all.
    bool Make() const;
    // Whether a download saved under fileName lands in this very folder: the name's own folder,
    // every link resolved, is this one, and the name is neither a link, a folder nor hidden.
    bool Holds(const QString& fileName) const;

private:
    QString m_path;
};
