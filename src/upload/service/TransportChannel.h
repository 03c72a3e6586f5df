#pragma once
// The way the service's proxy reaches the service: HTTP(S) in the product, a
// scripted channel in tests.
#include <functional>
#include <string>
#include <string_view>

namespace k4 {

// Carries one request to the service and brings back its reply, or raises
// EROException.
class ITransportChannel {
public:
    virtual ~ITransportChannel() = default;
    virtual std::string Dispatch(std::string_view request) = 0;
    // As the service's: a dispatch under way ends soon after abandoned says so.
    virtual void AbandonWhen(std::function<bool()> /*abandoned*/) {}
};

} // namespace k4
