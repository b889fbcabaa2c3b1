#pragma once

#include "Exchange.h"

#include <functional>
#include <mutex>
#include <vector>

// The exchanges of one card in order, written on the thread that serves the card and read on
// any other. A listener hears each exchange on the writing thread, once it is recorded.
class ExchangeRecord
{
public:
    void Record(const Exchange& exchange);

    std::vector<Exchange> Exchanges() const;
    // The commands of Exchanges, in order.
    std::vector<Bytes> Commands() const;
    void Clear();

    // Set it before the card is served.
    void OnExchange(std::function<void(const Exchange&)> listener);

private:
    std::function<void(const Exchange&)> listener_;
    mutable std::mutex mutex_;
    std::vector<Exchange> exchanges_;
};
