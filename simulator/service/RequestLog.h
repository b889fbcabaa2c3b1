#pragma once

#include "RecordedRequest.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

// Every request the server received, in arrival order, safe to read from any thread while
// the server runs. With a record file, each request is also appended to it as it arrives:
// its head, its body, then an empty line.
class RequestLog
{
public:
    explicit RequestLog(std::filesystem::path recordFile = {});

    void Add(RecordedRequest request);
    std::vector<RecordedRequest> Requests() const;
    // Waits until at least count requests are in; false when the time ran out first.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;
    void Clear();

private:
    void AppendToFile(const RecordedRequest& request) const;

    const std::filesystem::path recordFile_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<RecordedRequest> requests_;
};
