// The first hello POST of a process: the applet client's first request, made by a fresh
// process installed as a kiosk is (its ini file names the test CA as CaBundle), against the
// same request posted once through a fresh libcurl handle, also in a fresh process. Each sample
// is one child process that makes the one request and prints the time of that call alone.
#include "AppletController.h"
#include "BarePost.h"
#include "BenchOptions.h"
#include "ClassApplet.h"
#include "DemoService.h"
#include "Figures.h"
#include "IdentityCard.h"
#include "KioskInstall.h"
#include "ProgramStart.h"
#include "RecordedRequest.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRuns = 20;
constexpr int SampleWaitMs = 90 * 1000;
constexpr const char* ClientSampleMode = "--client-sample";
constexpr const char* FloorSampleMode = "--floor-sample";

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::optional<QByteArray> ReadFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", QFile::encodeName(name).constData());
        return std::nullopt;
    }
    return file.readAll();
}

bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(name).constData());
    return false;
}

// The session controller of a kiosk whose page passed a cookie and that has no proxy login.
class KioskController : public AppletController
{
public:
    QString GetCookie() const override { return QStringLiteral("session=bench"); }
    QString GetProxyLogin() const override { return {}; }
    QString GetProxyPassword() const override { return {}; }
};

// In a child: the kiosk's start, then its first hello, timed alone. Only an answer of the
// primary client counts: the fallback would post again through libcurl.
int ClientSample(int argc, char** argv)
{
    const ProgramStart start;
    QCoreApplication application(argc, argv);
    const std::optional<QByteArray> identity = ReadFile(QString::fromLocal8Bit(argv[3]));
    if (!identity)
        return 1;
    KioskController controller;
    TApplet applet(controller, QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Quillarine Client"));
    const Clock::time_point begin = Clock::now();
    const ServiceAnswer answer =
        applet.SendHelloMessage(QString::fromLocal8Bit(argv[2]),
                                {*identity, QString::fromLatin1(IdentityCardContent::DefaultAtr)});
    const double milliseconds = MillisecondsSince(begin);
    if (answer.statusCode != 200) {
        std::fprintf(stderr, "the client's hello was not answered by its primary client\n");
        return 1;
    }
    std::printf("%f\n", milliseconds);
    return 0;
}

// In a child: libcurl's start, as the fallback client's loading does it, then one post of the
// request the service recorded from the client, timed alone.
int FloorSample(char** argv)
{
    const std::optional<QByteArray> recorded = ReadFile(QString::fromLocal8Bit(argv[3]));
    if (!recorded)
        return 1;
    const qsizetype headEnd = recorded->indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 1;
    RecordedRequest request = ParseRequestHead(recorded->left(headEnd + 4).toStdString());
    request.body = recorded->mid(headEnd + 4).toStdString();
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        return 1;
    const Clock::time_point begin = Clock::now();
    const bool answered = PostAsRecorded(argv[2], request, argv[4]);
    const double milliseconds = MillisecondsSince(begin);
    curl_global_cleanup();
    if (!answered)
        return 1;
    std::printf("%f\n", milliseconds);
    return 0;
}

// One child's sample; nothing when the child failed (it said why on stderr).
std::optional<double> Sample(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(SampleWaitMs) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        std::fprintf(stderr, "a sample of %s failed\n", arguments.value(0).toLatin1().constData());
        return std::nullopt;
    }
    bool number = false;
    const double milliseconds = child.readAllStandardOutput().trimmed().toDouble(&number);
    return number ? std::optional(milliseconds) : std::nullopt;
}

int Measure(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto [runs, pki] = ParsePkiBenchOptions(
        application,
        QStringLiteral("Times the first hello POST of a process against one libcurl POST of the "
                       "same request; the service counterpart listens on 127.0.0.27:443."),
        DefaultRuns);
    const QString caFile = pki + QStringLiteral("/server-ca.pem");

    // This program again, in a folder of its own whose ini file trusts the test CA, as a kiosk's
    // does; the identity file of the sample card as the hello's body.
    QTemporaryDir folder;
    const QString kiosk = folder.filePath(QStringLiteral("quillarine-bench-hello"));
    const QString identityFile = folder.filePath(QStringLiteral("identity.bin"));
    const QString requestFile = folder.filePath(QStringLiteral("request.txt"));
    const Bytes identity =
        IdentityCardContent::Sample(pki.toStdString()).files.at(IdentityCardContent::IdentityFile);
    if (!InstallTrustingCa(QCoreApplication::applicationFilePath(), kiosk, caFile) ||
        !WriteFile(identityFile, QByteArray(reinterpret_cast<const char*>(identity.data()),
                                            static_cast<qsizetype>(identity.size()))))
        return 1;

    DemoService service(
        ServiceConfig{.address = "127.0.0.27", .port = 443, .pkiDir = pki.toStdString()});
    service.Start();
    const QString url = QString::fromStdString(service.Url("/applet"));
    const QStringList clientArguments{QString::fromLatin1(ClientSampleMode), url, identityFile};
    const QStringList floorArguments{QString::fromLatin1(FloorSampleMode), url, requestFile,
                                     caFile};

    // A hello that is not counted gives the floor its request, byte for byte.
    if (!Sample(kiosk, clientArguments) || service.Requests().empty()) {
        std::fprintf(stderr, "the client's hello did not reach the service\n");
        return 1;
    }
    const RecordedRequest hello = service.Requests().back();
    if (!WriteFile(requestFile, QByteArray::fromStdString(hello.Head() + hello.body)))
        return 1;

    const PairedSamples samples = Interleaved(
        runs, [&] { return Sample(kiosk, clientArguments); },
        [&] { return Sample(kiosk, floorArguments); });
    service.Stop();
    PrintTableHeading();
    PrintComparison({"first hello POST of a process", "ms", samples});
    return samples.client.empty() || samples.floor.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], ClientSampleMode) == 0)
        return ClientSample(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], FloorSampleMode) == 0)
        return FloorSample(argv);
    return Measure(argc, argv);
}
