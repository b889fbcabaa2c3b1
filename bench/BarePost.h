#pragma once

#include <string>

struct RecordedRequest;

// Posts the request again as the service recorded it, through a fresh libcurl handle: the same
// target, header lines and body. libcurl writes the host and the length itself, and is told not
// to wait for a "100 Continue". False, said on stderr, unless the service answered 200.
bool PostAsRecorded(const std::string& url, const RecordedRequest& request,
                    const std::string& caFile);
