#pragma once
// The service transport over HTTP(S) with libcurl: one handle, so one
// connection, serves every call of its owner; certificates and host names are
// verified; no call waits forever.
#include "upload/service/TransportChannel.h"

#include <chrono>
#include <functional>
#include <string>

namespace k4 {

struct ServiceTimeouts {
    std::chrono::seconds connect{30};
    // A call that moves no byte for this long is given up.
    std::chrono::seconds stall{60};
    // No call takes longer than this, however slowly its bytes trickle.
    std::chrono::seconds total{300};
};

// ConnectTimeout, StallTimeout and TotalTimeout (seconds) of [Service] in
// K4Client.INI; missing or non-positive values give the defaults.
ServiceTimeouts ConfiguredTimeouts();

class HttpChannel : public ITransportChannel {
public:
    HttpChannel(std::string targetURL, ServiceTimeouts timeouts);
    ~HttpChannel() override;
    HttpChannel(const HttpChannel&) = delete;
    HttpChannel& operator=(const HttpChannel&) = delete;

    // One POST of the request; EROException for a transport failure or an
    // answer other than HTTP 200.
    std::string Dispatch(std::string_view request) override;
    void AbandonWhen(std::function<bool()> abandoned) override { abandoned_ = std::move(abandoned); }
    // Connections opened so far: one, as long as the service keeps it open.
    long ConnectionsMade() const { return connections_; }

private:
    std::string targetURL_;
    void* handle_;  // CURL*
    void* headers_; // curl_slist*
    std::string reply_;
    long connections_ = 0;
    std::function<bool()> abandoned_;
};

} // namespace k4
