#pragma once

#include "Transport.h"

#include <optional>

// The fallback client, over libcurl; follows the URL's own scheme (HTTP or HTTPS only) and
// port, and a redirection only where RedirectPolicy allows it. Without libcurl it answers
// nothing at once. Otherwise the answer's headers are the final answer's header block, past
// any interim answer or followed redirection (a refused redirection is the final answer), and
// the body is what follows it; it reads no status. Whatever came before a failure or the
// 60-second limit is read that way.
std::optional<TransportAnswer> CurlPost(const TransportRequest& request);
