#pragma once
#include <atomic>

namespace k4::platform {

// A process-wide facility that tests can replace: the Default implementation,
// created on first use, unless another one has been set (not owned).
template <class Interface, class Default>
class ProcessWide {
public:
    Interface& Get()
    {
        if (Interface* replacement = replacement_.load())
            return *replacement;
        static Default standard;
        return standard;
    }
    void Set(Interface* replacement) { replacement_.store(replacement); }

private:
    std::atomic<Interface*> replacement_{nullptr};
};

} // namespace k4::platform
