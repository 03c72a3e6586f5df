#pragma once
// Peers that hold a connection open without ever getting anywhere, on
// loopback: a server that trickles its answer and clients that trickle their
// requests. Each stops by itself when destroyed.
#include "ServiceProcess.h"

#include <atomic>
#include <chrono>
#include <functional>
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

// What a peer saw that declared a body and sent zeros for it, up to a limit
// or until the connection stopped taking them, and then sent another request
// on the same connection.
struct Flood {
    std::size_t Sent = 0; // bytes of the body the connection took
    std::string Answers;  // everything that came back
    bool Closed = false;  // the other end closed or reset the connection
};
// whileSending is called after each mebibyte sent.
Flood FloodBody(int port, const std::string& head, std::size_t limit, const std::string& next,
                const std::function<void()>& whileSending);

// The resident memory of a process in KiB, from /proc; -1 when unknown.
long ResidentKiB(pid_t pid);

// The port of a URL like http://127.0.0.1:PORT/.
int PortOf(const std::string& url);

// Sends the bytes to a loopback port and answers what comes back before the
// peer closes or is quiet for the given time.
std::string Exchange(int port, const std::string& request, std::chrono::seconds quiet);

} // namespace k4::test
