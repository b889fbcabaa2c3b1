/*
 * Replays a recorded request through libcurl's easy interface, with one handle and one header list
 * for each call. The answer's body is thrown away: the transfer's result and the status alone
 * decide the outcome.
 */
#include "BarePost.h"

#include "RecordedRequest.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <strings.h>

namespace {

// Reports the whole block as taken; a smaller count would make libcurl end the transfer with a
// write error.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

bool LibcurlWrites(const std::string& name)
{
    return strcasecmp(name.c_str(), "Host") == 0 || strcasecmp(name.c_str(), "Content-Length") == 0;
}

} // namespace

bool PostAsRecorded(const std::string& url, const RecordedRequest& request,
                    const std::string& caFile)
{
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                                     &curl_easy_cleanup);
    if (!handle)
        return false;
    // A name with nothing after its colon tells libcurl to leave that header out.
    curl_slist* lines = curl_slist_append(nullptr, "Expect:");
    for (const RecordedHeader& header : request.headers) {
        if (!LibcurlWrites(header.name))
            lines = curl_slist_append(lines, header.line.c_str());
    }
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerLines(
        lines, &curl_slist_free_all);
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // The explicit size lets a body with zero bytes in it go out whole. libcurl does not copy what
    // CURLOPT_POSTFIELDS points to, so request.body must stay unchanged until the transfer is
    // over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerLines.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK || status != 200) {
        std::fprintf(stderr, "libcurl's post to %s: %s, status %ld\n", url.c_str(),
                     curl_easy_strerror(result), status);
        return false;
    }
    return true;
}
