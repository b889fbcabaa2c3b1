#pragma once

#include <utility>

// Runs the action when the scope ends, however it ends: for the PC/SC handles that must be
// let go and the bytes that must not outlive a command.
template <typename Action>
class ScopeExit
{
public:
    explicit ScopeExit(Action action)
        : m_action(std::move(action))
    {}
    ~ScopeExit() { m_action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action m_action;
};
