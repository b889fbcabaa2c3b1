#pragma once

#include "SanitizerMarks.h"

#include <utility>

// A call that one thread hands to another through Qt's event queue. Qt posts it through locks
// that the thread sanitizer cannot see into; the marks tell it the order Qt keeps: what the
// sender did before, the call's copy into Qt's event included, then the call, then what the
// sender does after (freeing the call among it, when it waits). They mark nothing in other
// builds. Call is a reference for a call that the sender waits for, and the call itself for
// one that it only posts.
template <typename Call>
class ThreadHandOver
{
public:
    explicit ThreadHandOver(Call call)
        : m_call(std::forward<Call>(call))
    {}
    ThreadHandOver(ThreadHandOver&& other) noexcept
        : m_call(std::forward<Call>(other.m_call))
    {
        SanitizerMarks::Release(&Order);
    }
    ThreadHandOver(const ThreadHandOver&) = delete;
    ThreadHandOver& operator=(const ThreadHandOver&) = delete;
    ThreadHandOver& operator=(ThreadHandOver&&) = delete;
    ~ThreadHandOver() { SanitizerMarks::Acquire(&Order); }

    void operator()() const
    {
        SanitizerMarks::Acquire(&Order);
        m_call();
        SanitizerMarks::Release(&Order);
    }

private:
    static inline char Order = 0;
    Call m_call;
};
