// ProfileFile's writes, on a file of any content. The input is the file, a section, a key and
// a value, cut apart at bytes FF; its first byte picks the locale (UTF-8, or an 8-bit code
// set). Properties: a value that WriteString accepts reads back equal, and writing it again
// changes nothing; one that it refuses leaves the file as it was.
#include "FuzzInput.h"
#include "FuzzLocales.h"
#include "ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray Content(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetContent(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLocales::Make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir folder;
    if (size == 0)
        return 0;
    FuzzLocales::Use(data[0]);
    const QByteArrayList parts = InputParts(data + 1, size - 1, 4);
    const QString fileName = folder.filePath(QStringLiteral("profile.ini"));
    SetContent(fileName, parts.at(0));
    const QString section = QString::fromUtf8(parts.at(1));
    const QString key = QString::fromUtf8(parts.at(2));
    const QString value = QString::fromUtf8(parts.at(3));

    ProfileFile profile(fileName);
    if (!profile.WriteString(section, key, value)) {
        FUZZ_CHECK(Content(fileName) == parts.at(0));
        return 0;
    }
    const QString missing = QStringLiteral("\u2400missing");
    FUZZ_CHECK(profile.ReadString(section, key, missing) == value);
    const QByteArray written = Content(fileName);
    FUZZ_CHECK(profile.WriteString(section, key, value));
    FUZZ_CHECK(Content(fileName) == written);
    return 0;
}
