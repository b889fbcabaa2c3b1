#pragma once

#include "HttpAnswer.h"
#include "RecordedRequest.h"
#include "RequestLog.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct HttpServerSettings
{
    std::string address{};
    unsigned short port = 443;               // 0: any free port
    bool plain = false;                      // plain HTTP in place of TLS
    std::filesystem::path certificateFile{}; // PEM, the server's certificate (chain)
    std::filesystem::path keyFile{};         // PEM
};

// An HTTP/1.1 server (TLS unless plain) on one address and port, run on a thread of its own.
// Every request is recorded in the log before the handler sees it; connections are kept
// alive as long as the client wants, and a request announcing "Expect: 100-continue" gets
// its interim answer before its body is read.
class HttpServer
{
public:
    using Handler = std::function<HttpAnswer(const RecordedRequest&)>;

    HttpServer(HttpServerSettings settings, RequestLog& log, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens and serves; throws when the address cannot be bound or the certificate or key
    // cannot be loaded.
    void Start();
    // Stops serving and closes every connection, answered or not.
    void Stop();
    unsigned short Port() const;
    // The connections accepted so far; the server numbers them from 1 in that order.
    std::size_t ConnectionsAccepted() const;

private:
    struct Running;

    const HttpServerSettings settings_;
    RequestLog& log_;
    const Handler handler_;
    std::unique_ptr<Running> running_;
    std::atomic<std::size_t> accepted_{0};
};
