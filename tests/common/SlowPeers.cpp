#include "SlowPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace k4::test {

namespace {

using Clock = std::chrono::steady_clock;

// Waits up to the time for the socket to become readable.
bool Readable(int socket, std::chrono::milliseconds wait)
{
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
}

bool SendText(int socket, const std::string& text)
{
    return ::send(socket, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Reads the header and as much body as Content-Length gives, or until the
// peer is quiet for a second.
void ReadRequest(int connection)
{
    std::string request;
    char buffer[65536];
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted && Readable(connection, std::chrono::seconds(1))) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
        const auto end = request.find("\r\n\r\n");
        const auto length = request.find("Content-Length: ");
        if (end != std::string::npos && length != std::string::npos && length < end)
            wanted = end + 4 + std::stoul(request.substr(length + 16));
    }
}

int Connect(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

} // namespace

TricklingServer::TricklingServer(std::chrono::seconds limit) : limit_(limit)
{
    thread_ = std::thread([this] {
        while (!stop_) {
            if (!Readable(listener_.Socket(), std::chrono::milliseconds(100)))
                continue;
            const int connection = ::accept4(listener_.Socket(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                Serve(connection);
                ::close(connection);
            }
        }
    });
}

TricklingServer::~TricklingServer()
{
    stop_ = true;
    thread_.join();
}

void TricklingServer::Serve(int connection)
{
    ReadRequest(connection);
    if (!SendText(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                              "Transfer-Encoding: chunked\r\n\r\n"))
        return;
    const auto end = Clock::now() + limit_;
    while (!stop_ && Clock::now() < end && SendText(connection, "1\r\nx\r\n"))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

SlowClients::SlowClients(int port, int count)
{
    for (int i = 0; i < count; ++i)
        if (const int socket = Connect(port); socket >= 0)
            sockets_.push_back(socket);
    thread_ = std::thread([this] {
        const std::string header = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (std::size_t sent = 0; !stop_; ++sent) {
            const char byte = sent < header.size() ? header[sent] : 'a';
            for (int socket : sockets_)
                ::send(socket, &byte, 1, MSG_NOSIGNAL);
            for (int tick = 0; tick < 20 && !stop_; ++tick)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

SlowClients::~SlowClients()
{
    stop_ = true;
    thread_.join();
    for (int socket : sockets_)
        ::close(socket);
}

int PortOf(const std::string& url)
{
    const auto colon = url.rfind(':');
    return std::stoi(url.substr(colon + 1));
}

Flood FloodBody(int port, const std::string& head, std::size_t limit, const std::string& next,
                const std::function<void()>& whileSending)
{
    Flood flood;
    const int socket = Connect(port);
    if (socket < 0 || !SendText(socket, head))
        return flood;
    const std::string zeros(std::size_t{1} << 20, '\0');
    while (flood.Sent < limit) {
        pollfd entry{socket, POLLOUT, 0};
        if (::poll(&entry, 1, 2000) <= 0)
            break; // no longer taken
        const ssize_t sent =
            ::send(socket, zeros.data(), std::min(zeros.size(), limit - flood.Sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (sent <= 0)
            break;
        flood.Sent += static_cast<std::size_t>(sent);
        whileSending();
    }
    SendText(socket, next);
    char buffer[4096];
    while (Readable(socket, std::chrono::seconds(3))) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            flood.Closed = true;
            break;
        }
        flood.Answers.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return flood;
}

long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (status >> key)
        if (key == "VmRSS:" && status >> value)
            return value;
    return -1;
}

std::string Exchange(int port, const std::string& request, std::chrono::seconds quiet)
{
    const int socket = Connect(port);
    if (socket < 0)
        return {};
    SendText(socket, request);
    std::string answer;
    char buffer[4096];
    while (Readable(socket, quiet)) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return answer;
}

} // namespace k4::test
