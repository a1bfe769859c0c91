#pragma once
// Runs an action when the scope is left, however it is left.

#include <utility>

namespace Orvessa {

template <typename Action>
class OnExit
{
public:
    explicit OnExit(Action action) : mAction(std::move(action)) {}
    ~OnExit() { mAction(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    Action mAction;
};

} // namespace Orvessa
