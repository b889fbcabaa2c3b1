/*
 * Joins the HTTP server, the request log, the applet protocol and the pages folder into one
 * service. The server calls Answer for each request it could read, and Answer chooses who replies;
 * the setters and getters pass through to the part that holds the state. Mounts have to be
 * complete before Start, because the server's thread walks that list without a lock.
 */
#include "DemoService.h"

namespace {

HttpServerSettings ServerSettings(const ServiceConfig& config)
{
    // A path given on its own is used as it is, not relative to pkiDir. With pkiDir "pki" and no
    // certificateFile, the result is "pki/server.pem".
    const auto fromPki = [&](const std::filesystem::path& given, const char* name) {
        return given.empty() ? config.pkiDir / name : given;
    };
    return {.address = config.address,
            .port = config.port,
            .plain = config.plain,
            .certificateFile = fromPki(config.certificateFile, "server.pem"),
            .keyFile = fromPki(config.keyFile, "server.key")};
}

} // namespace

// The other members read config_, since the parameter has been moved from by then. The server is
// declared last: it is built when all that its handler uses exists, and destroyed first, which
// ends its thread before the log, the applet state and the mounts go.
DemoService::DemoService(ServiceConfig config)
    : config_(std::move(config))
    , log_(config_.recordFile)
    , applet_(config_.answers)
    , pages_(config_.pagesDir)
    , server_(ServerSettings(config_), log_,
              [this](const RecordedRequest& request) { return Answer(request); })
{}

void DemoService::Start()
{
    server_.Start();
}

void DemoService::Stop()
{
    server_.Stop();
}

unsigned short DemoService::Port() const
{
    return server_.Port();
}

std::string DemoService::Url(std::string_view path) const
{
    const unsigned short schemePort = config_.plain ? 80 : 443;
    std::string url = (config_.plain ? "http://" : "https://") + config_.address;
    if (Port() != schemePort)
        url += ":" + std::to_string(Port());
    return url + std::string(path);
}

void DemoService::SetHelloAnswer(AppletAnswer answer)
{
    applet_.SetHelloAnswer(std::move(answer));
}

void DemoService::SetHelloAnswer(const std::string& target, AppletAnswer answer)
{
    applet_.SetHelloAnswer(target, std::move(answer));
}

void DemoService::SetFinishedAnswer(AppletAnswer answer)
{
    applet_.SetFinishedAnswer(std::move(answer));
}

void DemoService::SetRefusedAnswer(AppletAnswer answer)
{
    applet_.SetRefusedAnswer(std::move(answer));
}

std::vector<RecordedRequest> DemoService::Requests() const
{
    return log_.Requests();
}

bool DemoService::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    return log_.WaitForCount(count, timeout);
}

void DemoService::ClearRequests()
{
    log_.Clear();
}

std::size_t DemoService::ConnectionsAccepted() const
{
    return server_.ConnectionsAccepted();
}

std::string DemoService::LastChallenge() const
{
    return applet_.LastChallenge();
}

std::optional<ReceivedMessage<IdentityData>> DemoService::LastIdentityData() const
{
    return applet_.LastIdentityData();
}

std::optional<ReceivedMessage<AuthenticationData>> DemoService::LastAuthenticationData() const
{
    return applet_.LastAuthenticationData();
}

std::optional<HolderFiles> DemoService::LastAcceptedFiles() const
{
    return applet_.LastAcceptedFiles();
}

void DemoService::Mount(std::string prefix, HttpServer::Handler handler)
{
    mounts_.emplace_back(std::move(prefix), std::move(handler));
}

HttpAnswer DemoService::Answer(const RecordedRequest& request)
{
    const std::string target = request.Target();
    // Mounts are tried in the order they were added, for any method, and the first match wins:
    // "/a" mounted before "/ab" takes the requests of both.
    for (const auto& [prefix, handler] : mounts_) {
        if (target.starts_with(prefix))
            return handler(request);
    }
    const std::string method = request.Method();
    if (method == "POST")
        return applet_.Answer(request);
    if (method == "GET")
        return pages_.Serve(request.Target());
    return {.status = 405, .headers = {{"Allow", "GET, POST"}}};
}
