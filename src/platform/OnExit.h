#pragma once
#include <utility>

namespace k4 {

// Runs its action when the scope ends, also by an exception.
template <class F>
class OnExit {
public:
    explicit OnExit(F action) : action_(std::move(action)) {}
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    ~OnExit() { action_(); }

private:
    F action_;
};

} // namespace k4
