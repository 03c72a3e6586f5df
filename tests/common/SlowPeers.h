#pragma once
// Peers that hold a connection open without ever getting anywhere, on
// loopback: a server that trickles its answer and clients that trickle their
// requests. Each stops by itself when destroyed.
#include "ServiceProcess.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace k4::test {

// Reads each request, answers 200 and then sends a chunked body at 20 bytes a
// second, for at most the given time per request.
class TricklingServer {
public:
    explicit TricklingServer(std::chrono::seconds limit);
    ~TricklingServer();
    TricklingServer(const TricklingServer&) = delete;
    TricklingServer& operator=(const TricklingServer&) = delete;
    const std::string& Url() const { return listener_.Url(); }

private:
    void Serve(int connection);

    std::chrono::seconds limit_;
    SilentListener listener_; // answered by this class's thread
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Connections to a loopback port that each send one byte of a request header
// every two seconds and never end it.
class SlowClients {
public:
    SlowClients(int port, int count);
    ~SlowClients();
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

private:
    std::vector<int> sockets_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The port of a URL like http://127.0.0.1:PORT/.
int PortOf(const std::string& url);

// Sends the bytes to a loopback port and answers what comes back before the
// peer closes or is quiet for the given time.
std::string Exchange(int port, const std::string& request, std::chrono::seconds quiet);

} // namespace k4::test
