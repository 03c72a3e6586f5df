// k4service: the stand-in K4 service on HTTP, for tests, demonstrations and
// the benchmark. See docs/upload.md.
#include "service/UploadStore.h"

#include "platform/FileContent.h"
#include "upload/service/BinMessage.h"
#include "upload/service/ROExceptions.h"

#include <httplib.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace {

using namespace k4;

// The largest block the service takes, and room for the rest of a request
// (names, token, identifiers): a body beyond their sum is refused unread.
constexpr std::size_t MaxBlockSize = 16 * 1024 * 1024;
constexpr std::size_t MaxMessageOverhead = 64 * 1024;
constexpr std::size_t MaxBodySize = MaxBlockSize + MaxMessageOverhead;
// Connections served at once, each by its own thread: a few dozen slow or
// idle peers leave room for the others. Further ones wait to be accepted.
constexpr std::size_t MaxConnections = 64;
// A peer silent for this long mid-request (or idle between requests) is
// dropped; a connection serves this many requests before it is closed.
constexpr time_t ReadWriteTimeoutSeconds = 5;
constexpr time_t KeepAliveSeconds = 5;
constexpr std::size_t KeepAliveRequests = 10000;

// The server's thread pool, which accepts the next connection only while
// fewer than MaxConnections are being served.
class ConnectionLimit : public httplib::TaskQueue {
public:
    ConnectionLimit() : pool_(MaxConnections) {}

    void enqueue(std::function<void()> connection) override
    {
        {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [this] { return open_ < MaxConnections; });
            ++open_;
        }
        pool_.enqueue([this, connection = std::move(connection)] {
            connection();
            {
                std::lock_guard lock(mutex_);
                --open_;
            }
            freed_.notify_one();
        });
    }

    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t open_ = 0;
};

// The status refusing a request's body unread: one larger than any request
// can be, or one whose size is not given in advance; 0 for a body to read.
int BodyRefusal(const httplib::Request& request)
{
    const std::string length = request.get_header_value("Content-Length");
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), size);
    const bool sized = error == std::errc() && end == length.data() + length.size();
    if (request.has_header("Transfer-Encoding"))
        return 411;
    if (!length.empty() && !sized)
        return 400;
    if (size > MaxBodySize)
        return 413;
    return 0;
}

// The unread body would be taken for the next requests, so the connection
// ends with the answer. The library keeps a connection open after any answer
// it could write, whatever its Connection header says, and closes the socket
// after one whose body it could not: this body's provider writes the whole
// text and then reports a failure.
void RefuseUnread(httplib::Response& response, int status)
{
    static constexpr std::string_view Text = "The request's body is refused unread; the connection is closed.\n";
    response.status = status;
    response.set_header("Connection", "close");
    response.set_content_provider(Text.size(), "text/plain", [](size_t offset, size_t length, httplib::DataSink& sink) {
        sink.write(Text.data() + offset, length);
        return false;
    });
}

httplib::Server::HandlerResponse RefuseUnreadBody(const httplib::Request& request, httplib::Response& response)
{
    const int status = BodyRefusal(request);
    if (status == 0)
        return httplib::Server::HandlerResponse::Unhandled;
    RefuseUnread(response, status);
    return httplib::Server::HandlerResponse::Handled;
}

// An answer that ends its connection does not also offer to keep it open.
void DropKeepAliveOnClose(const httplib::Request&, httplib::Response& response)
{
    if (response.get_header_value("Connection") == "close")
        response.headers.erase("Keep-Alive");
}

// A client that waits for "100 Continue" before its body is refused at once.
int ContinueOrRefuse(const httplib::Request& request, httplib::Response& response)
{
    const int status = BodyRefusal(request);
    if (status == 0)
        return 100;
    RefuseUnread(response, status);
    return status;
}

struct Options {
    std::string host;
    int port = 0;
    std::string store;
    std::string keys;
    std::string tokenFile;
    std::string tlsCert, tlsKey; // both or neither: HTTPS with this certificate
    // Faults: 0 means never.
    long failEvery = 0;
    long dropEvery = 0;
    long garbageEvery = 0;
    long refuseBlockEvery = 0;
    long invalidBlockAt = 0;
    long delayMs = 0;
};

[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr << "k4service: " << problem << "\n"
              << "usage: k4service --listen HOST:PORT --store DIR --keys DIR --token-file FILE\n"
                 "                 [--fail-every N] [--drop-every N] [--garbage-every N]\n"
                 "                 [--refuse-block-every N] [--invalid-block-at K] [--delay-ms M]\n"
                 "                 [--tls-cert FILE --tls-key FILE]\n";
    std::exit(2);
}

long Number(const std::string& option, const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0)
        Usage(option + " needs a number of 0 or more");
    return value;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    const std::map<std::string, long Options::*> counts = {{"--fail-every", &Options::failEvery},
                                                           {"--drop-every", &Options::dropEvery},
                                                           {"--garbage-every", &Options::garbageEvery},
                                                           {"--refuse-block-every", &Options::refuseBlockEvery},
                                                           {"--invalid-block-at", &Options::invalidBlockAt},
                                                           {"--delay-ms", &Options::delayMs}};
    const std::map<std::string, std::string Options::*> texts = {{"--store", &Options::store},
                                                                 {"--keys", &Options::keys},
                                                                 {"--token-file", &Options::tokenFile},
                                                                 {"--tls-cert", &Options::tlsCert},
                                                                 {"--tls-key", &Options::tlsKey}};
    std::string listen;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            Usage(option == "--help" ? "help" : option + " needs a value");
        const char* value = argv[++i];
        if (option == "--listen")
            listen = value;
        else if (auto count = counts.find(option); count != counts.end())
            options.*(count->second) = Number(option, value);
        else if (auto text = texts.find(option); text != texts.end())
            options.*(text->second) = value;
        else
            Usage("unknown option " + option);
    }
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0)
        Usage("--listen needs HOST:PORT");
    options.host = listen.substr(0, colon);
    const long port = Number("--listen", listen.c_str() + colon + 1);
    if (port > 65535)
        Usage("--listen needs a port up to 65535");
    options.port = static_cast<int>(port);
    if (options.store.empty() || options.keys.empty() || options.tokenFile.empty())
        Usage("--store, --keys and --token-file are required");
    if (options.tlsCert.empty() != options.tlsKey.empty())
        Usage("--tls-cert and --tls-key go together");
    return options;
}

std::string ReadToken(const std::string& path)
{
    std::string text = platform::ReadWholeFile(path);
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        throw EROException("The token file " + path + " is empty");
    return text.substr(first, last - first + 1);
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing about the token.
bool SameToken(const std::string& given, const std::string& expected)
{
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
    return difference == 0;
}

bool Every(long n, long count)
{
    return n > 0 && count % n == 0;
}

class Service {
public:
    Service(const Options& options, std::string token)
        : options_(options), token_(std::move(token)), store_(options.store, options.keys)
    {
    }

    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        const long number = ++requests_;
        if (options_.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.delayMs));
        if (Every(options_.failEvery, number)) {
            response.status = 500;
            return;
        }
        if (Every(options_.garbageEvery, number)) {
            response.set_content("this is not a message", "application/octet-stream");
            return;
        }
        const std::string reply = Answer(request.body);
        if (Every(options_.dropEvery, number)) {
            // The request has been carried out, but its answer never arrives.
            response.set_content_provider(reply.size(), "application/octet-stream",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        response.set_content(reply, "application/octet-stream");
    }

private:
    std::string Answer(const std::string& body)
    {
        BinMessage request;
        try {
            request = BinMessage::Decode(body);
        } catch (const EROInvalidStream& e) {
            return ExceptionReply(BinMessage(MessageKind::Request, ServiceLibraryName, ServiceName, ""), e.ClassName(),
                                  e.Message())
                .Encode();
        }
        try {
            return Dispatch(request).Encode();
        } catch (const Exception& e) {
            return ExceptionReply(request, e.ClassName(), e.Message()).Encode();
        }
    }

    BinMessage Dispatch(const BinMessage& request)
    {
        if (request.Kind() != MessageKind::Request || request.Library() != ServiceLibraryName ||
            request.Service() != ServiceName)
            throw EROException("Not a request to " + std::string(ServiceLibraryName) + "." + ServiceName);
        if (!SameToken(request.ReadString("token"), token_))
            throw EROException("Invalid access token");
        BinMessage reply(MessageKind::Response, request.Library(), request.Service(), request.Name());
        std::string errMsg;
        if (request.Name() == "SendFileBlock") {
            const Result_SendFileBlock result = SendFileBlock(request, errMsg);
            reply.WriteEnum("result", static_cast<uint32_t>(result));
        } else if (request.Name() == "PostFile") {
            request.ReadDateTime("timeStamp"); // a well-formed post carries it; the store has no use for it
            const std::string& practiceCode = request.ReadString("practiceCode");
            const std::string& fileName = request.ReadString("fileName");
            const Result_PostFile result = store_.Post(request.ReadString("fileId"), practiceCode, fileName, errMsg);
            reply.WriteEnum("result", static_cast<uint32_t>(result));
            if (result == Result_PostFile::res_pfSuccess)
                std::cerr << "k4service: received " << practiceCode << "/" << fileName << std::endl;
        } else {
            throw EROException("Unknown message " + request.Name());
        }
        reply.WriteString("errMsg", errMsg);
        return reply;
    }

    Result_SendFileBlock SendFileBlock(const BinMessage& request, std::string& errMsg)
    {
        const std::string& fileId = request.ReadString("fileId");
        const int32_t startByte = request.ReadInteger("startByte");
        const int32_t blockSize = request.ReadInteger("blockSize");
        const std::string& buffer = request.ReadBinary("buffer");
        const long block = ++blocks_;
        if (block == options_.invalidBlockAt) {
            store_.Forget(fileId);
            errMsg = "Invalid block (fault)";
            return Result_SendFileBlock::res_sfbInvalidBlock;
        }
        if (Every(options_.refuseBlockEvery, block)) {
            errMsg = "Block refused (fault)";
            return Result_SendFileBlock::res_sfbFailure;
        }
        return store_.StoreBlock(fileId, startByte, blockSize, buffer, errMsg);
    }

    const Options& options_;
    const std::string token_;
    UploadStore store_;
    std::atomic<long> requests_{0};
    std::atomic<long> blocks_{0};
};

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    // SIGTERM and SIGINT are taken by one thread, which stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::optional<Service> service;
    try {
        service.emplace(options, ReadToken(options.tokenFile));
    } catch (const std::exception& e) {
        std::cerr << "k4service: " << e.what() << "\n";
        return 2;
    }
    const bool tls = !options.tlsCert.empty();
    std::unique_ptr<httplib::Server> created;
    if (tls)
        created = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
    else
        created = std::make_unique<httplib::Server>();
    httplib::Server& server = *created;
    if (!server.is_valid()) {
        std::cerr << "k4service: cannot use the certificate " << options.tlsCert << "\n";
        return 2;
    }
    server.set_tcp_nodelay(true);
    server.new_task_queue = [] { return new ConnectionLimit(); };
    server.set_read_timeout(ReadWriteTimeoutSeconds);
    server.set_write_timeout(ReadWriteTimeoutSeconds);
    // Idle connections close soon, so that a stop does not wait long for them.
    server.set_keep_alive_timeout(KeepAliveSeconds);
    server.set_keep_alive_max_count(KeepAliveRequests);
    server.set_payload_max_length(MaxBodySize);
    server.set_pre_routing_handler(RefuseUnreadBody);
    server.set_expect_100_continue_handler(ContinueOrRefuse);
    server.set_post_routing_handler(DropKeepAliveOnClose);
    server.Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
        service->Handle(request, response);
    });
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port(options.host);
    else if (!server.bind_to_port(options.host, port))
        port = -1;
    if (port <= 0) {
        std::cerr << "k4service: cannot listen on " << options.host << ":" << options.port << "\n";
        return 2;
    }
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    std::cout << "listening on " << (tls ? "https" : "http") << "://" << options.host << ":" << port << "/"
              << std::endl;
    server.listen_after_bind();
    // The server may also end on its own; the stopper is then woken to finish.
    ::kill(::getpid(), SIGTERM);
    stopper.join();
    return 0;
}
