#pragma once

#include "AppletCounterpart.h"
#include "HttpServer.h"
#include "PageFolder.h"
#include "RequestLog.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ServiceConfig
{
    std::string address = "127.0.0.1";
    unsigned short port = 443; // 0: any free port, see DemoService::Port
    // Folder of the test PKI: server.pem and server.key, unless given one by one below.
    std::filesystem::path pkiDir{};
    std::filesystem::path certificateFile{};
    std::filesystem::path keyFile{};
    bool plain = false;                 // plain HTTP in place of HTTPS
    std::filesystem::path pagesDir{};   // static files served to GET requests
    std::filesystem::path recordFile{}; // every request appended to it as it arrives
    AppletAnswers answers{};
};

// The service counterpart: POST requests are applet protocol messages, GET requests are
// served from the pages folder. Every request is recorded. Answers can be changed while it
// runs; each request gets the answers set when it arrives.
class DemoService
{
public:
    explicit DemoService(ServiceConfig config);

    void Start();
    void Stop();
    unsigned short Port() const;
    // The service's address for a path, "https://127.0.0.5/path"; the port is written only
    // when it is not the scheme's own.
    std::string Url(std::string_view path = "/") const;

    void SetHelloAnswer(AppletAnswer answer);
    // The hello answer for the hellos posted to that target, in place of the common one.
    void SetHelloAnswer(const std::string& target, AppletAnswer answer);
    void SetFinishedAnswer(AppletAnswer answer);
    void SetRefusedAnswer(AppletAnswer answer);

    std::vector<RecordedRequest> Requests() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void ClearRequests();
    // The connections accepted so far, numbered from 1 as RecordedRequest::connection is.
    std::size_t ConnectionsAccepted() const;

    std::string LastChallenge() const;
    std::optional<ReceivedMessage<IdentityData>> LastIdentityData() const;
    std::optional<ReceivedMessage<AuthenticationData>> LastAuthenticationData() const;
    std::optional<HolderFiles> LastAcceptedFiles() const;

    // Requests whose target begins with the prefix go to the handler, in place of the applet
    // protocol and the pages. Mount before Start.
    void Mount(std::string prefix, HttpServer::Handler handler);

private:
    HttpAnswer Answer(const RecordedRequest& request);

    const ServiceConfig config_;
    RequestLog log_;
    AppletCounterpart applet_;
    const PageFolder pages_;
    std::vector<std::pair<std::string, HttpServer::Handler>> mounts_;
    HttpServer server_;
};
