/*
 * Wraps an HTTP server so that a test can change its answer while it runs and read back what
 * arrived. The server asks CurrentAnswer for a reply to a request, and a mutex guards that answer
 * against a SetAnswer made at the same time.
 */
#include "TestService.h"

namespace {

// The two file names fall back to the test PKI separately, so a caller with its own certificate
// should pass its key as well.
HttpServerSettings Settings(const std::string& address, unsigned short port, bool plain,
                            const std::string& certificateFile, const std::string& keyFile)
{
    HttpServerSettings settings;
    settings.address = address;
    settings.port = port;
    settings.plain = plain;
    settings.certificateFile = certificateFile.empty()
                                   ? PkiFile(QStringLiteral("server.pem")).toStdString()
                                   : certificateFile;
    settings.keyFile =
        keyFile.empty() ? PkiFile(QStringLiteral("server.key")).toStdString() : keyFile;
    return settings;
}

} // namespace

// The callback uses m_lock and m_answer, which are declared before m_server and so exist before it
// and outlive it.
TestService::TestService(const std::string& address, unsigned short port, bool plain,
                         const std::string& certificateFile, const std::string& keyFile)
    : m_server(Settings(address, port, plain, certificateFile, keyFile), m_log,
               [this](const RecordedRequest&) { return CurrentAnswer(); })
{
    m_server.Start();
}

TestService::~TestService()
{
    m_server.Stop();
}

void TestService::SetAnswer(HttpAnswer answer)
{
    std::lock_guard locker(m_lock);
    m_answer = std::move(answer);
}

std::vector<RecordedRequest> TestService::Requests() const
{
    return m_log.Requests();
}

std::size_t TestService::ConnectionsAccepted() const
{
    return m_server.ConnectionsAccepted();
}

HttpAnswer TestService::CurrentAnswer() const
{
    std::lock_guard locker(m_lock);
    return m_answer;
}

QString PkiFile(const QString& name)
{
    return QStringLiteral(QUILLARINE_PKI_DIR "/") + name;
}

HttpAnswer Answer(std::vector<HeaderLine> headers, std::string body)
{
    HttpAnswer answer;
    answer.headers = std::move(headers);
    answer.body = std::move(body);
    return answer;
}
