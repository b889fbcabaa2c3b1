#include "CurlPost.h"

#include "CurlLibrary.h"
#include "FallbackTrust.h"
#include "HeaderLines.h"
#include "ReceivedAnswer.h"
#include "RedirectPolicy.h"

#include <QThread>
#include <QUrl>

#include <memory>

namespace {

constexpr long FallbackTimeoutSeconds = 60;
constexpr long FallbackMaxRedirects = 10;
// In place of libcurl's form type: a service framework may parse and consume a form body.
constexpr char ContentTypeLine[] = "Content-Type: application/octet-stream";

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlLines = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The request's extra header lines and its content type, as libcurl takes them.
CurlLines LinesOf(const CurlEntryPoints& curl, const QByteArrayList& extraHeaders)
{
    CurlLines lines(nullptr, curl.slist_free_all);
    const auto append = [&](const char* line) {
        curl_slist* const head = lines.release();
        // Without room for the line, libcurl leaves the list as it was.
        curl_slist* const longer = curl.slist_append(head, line);
        lines.reset(longer ? longer : head);
    };
    for (const QByteArray& line : extraHeaders)
        append(WithoutLineBreaks(line).constData());
    append(ContentTypeLine);
    return lines;
}

// libcurl's write callback: appends the chunk, up to a zero byte in it, to the bytes given as
// its user pointer, and reports the whole chunk consumed.
std::size_t CurlWrite(char* data, std::size_t size, std::size_t count, void* received)
{
    const std::size_t length = size * count;
    const QByteArrayView chunk(data, static_cast<qsizetype>(length));
    const qsizetype zero = chunk.indexOf('\0');
    *static_cast<QByteArray*>(received) += zero >= 0 ? chunk.first(zero) : chunk;
    return length;
}

// libcurl's header callback, given one header line at a time: counts the blocks, each ended by
// an empty line.
std::size_t CountHeaderBlock(char* line, std::size_t size, std::size_t count, void* blocks)
{
    const std::size_t length = size * count;
    const QByteArrayView text(line, static_cast<qsizetype>(length));
    if (text == "\r\n" || text == "\n")
        ++*static_cast<int*>(blocks);
    return length;
}

// What libcurl's hook ahead of each request needs to tell the first request from a followed
// redirection, and to judge the redirection.
struct RedirectionCheck
{
    const CurlEntryPoints& curl;
    CURL* handle;
    QByteArray firstAddress;
    RedirectPolicy policy;
};

// libcurl's hook once the connection for a request is up and before the request goes out on
// it. libcurl has no hook of its own for the redirections it follows; it has this one, where
// the address being fetched is the redirection's, resolved.
int CheckRedirection(void* check, char*, char*, int, int)
{
    const RedirectionCheck& c = *static_cast<const RedirectionCheck*>(check);
    const char* address = nullptr;
    c.curl.easy_getinfo(c.handle, CURLINFO_EFFECTIVE_URL, &address);
    if (address && c.firstAddress == address)
        return CURL_PREREQFUNC_OK;
    return c.policy.Allows(QString::fromLatin1(address), QStringLiteral("Curl"))
               ? CURL_PREREQFUNC_OK
               : CURL_PREREQFUNC_ABORT;
}

// libcurl's progress hook, called often while data moves and about once a second while it
// waits: a stop asked of the thread that posts ends the transfer, as a reading that was
// stopped sends nothing more.
int EndTransferOnStop(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return QThread::currentThread()->isInterruptionRequested() ? 1 : 0;
}

} // namespace

std::optional<TransportAnswer> CurlPost(const TransportRequest& request)
{
    const CurlEntryPoints* curl = Curl();
    if (!curl)
        return std::nullopt;

    // Made ahead of the handle, so that they are let go after it.
    const CurlLines lines = LinesOf(*curl, request.extraHeaders);
    QByteArray received;
    int headerBlocks = 0;
    if (const EasyHandle easy(curl->easy_init(), curl->easy_cleanup); easy) {
        CURL* const handle = easy.get();
        // libcurl gets the address as QUrl reads it, the reading the origin policy checked, in
        // ASCII: given the page's text, it would convert a host's non-ASCII characters from the
        // locale's code set and could reach another name.
        const QByteArray address = QUrl(request.url, QUrl::StrictMode).toEncoded();
        const FallbackTrust trust;
        const QByteArray agent = WithoutLineBreaks(request.userAgent);
        const QByteArray cookieText = WithoutLineBreaks(request.cookie);
        const RedirectionCheck redirections{*curl, handle, address,
                                            RedirectPolicy(QString::fromLatin1(address))};
        curl->easy_setopt(handle, CURLOPT_URL, address.constData());
        curl->easy_setopt(handle, CURLOPT_PREREQDATA, &redirections);
        // A libcurl without the hook follows no redirection at all.
        const bool checked =
            curl->easy_setopt(handle, CURLOPT_PREREQFUNCTION, &CheckRedirection) == CURLE_OK;
        curl->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, checked ? 1L : 0L);
        curl->easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        curl->easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlWrite);
        curl->easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        trust.Apply(*curl, handle);
        curl->easy_setopt(handle, CURLOPT_AUTOREFERER, 1L);
        curl->easy_setopt(handle, CURLOPT_MAXREDIRS, FallbackMaxRedirects);
        curl->easy_setopt(handle, CURLOPT_TIMEOUT, FallbackTimeoutSeconds);
        curl->easy_setopt(handle, CURLOPT_POST, 1L);
        curl->easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        curl->easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.constData());
        curl->easy_setopt(handle, CURLOPT_USERAGENT, agent.constData());
        curl->easy_setopt(handle, CURLOPT_COOKIE, cookieText.constData());
        curl->easy_setopt(handle, CURLOPT_HTTPHEADER, lines.get());
        curl->easy_setopt(handle, CURLOPT_HEADER, 1L);
        curl->easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CountHeaderBlock);
        curl->easy_setopt(handle, CURLOPT_HEADERDATA, &headerBlocks);
        // Card data never leaves by another protocol, not even after a redirection.
        curl->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl->easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // The program has several threads; without this a time-out would use signals.
        curl->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &EndTransferOnStop);
        curl->easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl->easy_perform(handle);
    }
    QByteArrayList headers;
    QByteArray body = SplitReceived(received, headerBlocks, headers);
    return TransportAnswer{std::nullopt, std::move(headers), std::move(body)};
}
