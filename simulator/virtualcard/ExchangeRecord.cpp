#include "ExchangeRecord.h"

void ExchangeRecord::Record(const Exchange& exchange)
{
    {
        std::lock_guard lock(mutex_);
        exchanges_.push_back(exchange);
    }
    if (listener_)
        listener_(exchange);
}

std::vector<Exchange> ExchangeRecord::Exchanges() const
{
    std::lock_guard lock(mutex_);
    return exchanges_;
}

std::vector<Bytes> ExchangeRecord::Commands() const
{
    std::vector<Bytes> commands;
    for (const Exchange& exchange : Exchanges())
        commands.push_back(exchange.command);
    return commands;
}

void ExchangeRecord::Clear()
{
    std::lock_guard lock(mutex_);
    exchanges_.clear();
}

void ExchangeRecord::OnExchange(std::function<void(const Exchange&)> listener)
{
    listener_ = std::move(listener);
}
