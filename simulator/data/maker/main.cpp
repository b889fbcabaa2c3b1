// Writes the sample card files into the folder given as the argument (the simulator's data
// folder keeps the output of this program).
#include "SampleFiles.h"
#include "SamplePhoto.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// Identity card photos are small: about 3 KB.
constexpr int PhotoQuality = 75;

QByteArray Jpeg(const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", PhotoQuality);
    return jpeg;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    if (application.arguments().size() != 2) {
        err << "usage: quillarine-sample-card-data FOLDER\n";
        return 2;
    }
    const QDir folder(application.arguments().at(1));
    const QByteArray photo = Jpeg(SamplePhoto());
    if (photo.isEmpty()) {
        err << "this Qt cannot write JPEG images\n";
        return 1;
    }
    const auto files = SampleFiles(photo);
    for (auto file = files.begin(); file != files.end(); ++file) {
        QFile output(folder.filePath(file.key()));
        if (!output.open(QIODevice::WriteOnly) ||
            output.write(file.value()) != file.value().size()) {
            err << "cannot write " << output.fileName() << "\n";
            return 1;
        }
        QTextStream(stdout) << file.key() << ": " << file.value().size() << " bytes\n";
    }
    return 0;
}
