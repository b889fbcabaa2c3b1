/*
 * Collects requests in memory and, if wanted, in a file; one mutex covers both, so they keep the
 * same order.
 */
#include "RequestLog.h"

#include <fstream>

RequestLog::RequestLog(std::filesystem::path recordFile)
    : recordFile_(std::move(recordFile))
{}

void RequestLog::Add(RecordedRequest request)
{
    {
        std::lock_guard lock(mutex_);
        AppendToFile(request);
        requests_.push_back(std::move(request));
    }
    // Notified after unlocking, so a woken waiter can take the mutex at once.
    arrived_.notify_all();
}

std::vector<RecordedRequest> RequestLog::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool RequestLog::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Returns immediately when enough requests are already in.
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void RequestLog::Clear()
{
    std::lock_guard lock(mutex_);
    // The record file keeps its content.
    requests_.clear();
}

void RequestLog::AppendToFile(const RecordedRequest& request) const
{
    if (recordFile_.empty())
        return;
    std::ofstream file(recordFile_, std::ios::binary | std::ios::app);
    file << request.Head() << request.body << "\r\n";
}
