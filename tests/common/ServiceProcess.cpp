#include "ServiceProcess.h"

#include "upload/service/K4Security.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace k4::test {

ServiceProcess::ServiceProcess(const std::string& storeDir, const std::string& keysDir, const std::string& tokenFile,
                               const std::vector<std::string>& faults)
{
    const std::string program = (fs::canonical("/proc/self/exe").parent_path() / "k4service").string();
    std::vector<std::string> args = {program,  "--listen", "127.0.0.1:0",  "--store", storeDir,
                                     "--keys", keysDir,    "--token-file", tokenFile};
    args.insert(args.end(), faults.begin(), faults.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + program);
    }
    FILE* stream = ::fdopen(out[0], "r");
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, stream) != nullptr;
    std::fclose(stream);
    const std::string prefix = "listening on ";
    std::string text = read ? line : "";
    if (text.rfind(prefix, 0) != 0) {
        Stop();
        throw std::runtime_error("k4service did not start: " + text);
    }
    url_ = text.substr(prefix.size());
    while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r'))
        url_.pop_back();
}

ServiceProcess::~ServiceProcess()
{
    Stop();
}

int ServiceProcess::Stop()
{
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string PatternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

ClientInstallation::ClientInstallation() : programFiles_("ProgramFiles", dir_.Path() / "pf")
{
    fs::create_directories(QueueFolder());
    fs::create_directories(fs::path(ClientFolder()) / "Keys");
    fs::create_directories(ServiceKeys());
    GenerateKeyPair("target", ServiceKeys());
    fs::rename(fs::path(ServiceKeys()) / "target.pub", fs::path(ClientFolder()) / "Keys" / "target.pub");
    token_ = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0}";
    for (const std::string& file : {TokenFile(), (fs::path(ClientFolder()) / "service.token").string()}) {
        dir_.Write(fs::relative(file, dir_.Path()).string(), token_ + "\n");
        ::chmod(file.c_str(), 0600);
    }
}

ClientInstallation::~ClientInstallation() = default;

std::string ClientInstallation::ClientFolder() const
{
    return (dir_.Path() / "pf" / "DuvoroDuzo" / "K4" / "Client").string();
}

std::string ClientInstallation::QueueFolder() const
{
    return (fs::path(ClientFolder()) / "Queue").string();
}

std::string ClientInstallation::Received(const std::string& practice, const std::string& name) const
{
    return (fs::path(ServiceStore()) / "received" / practice / name).string();
}

std::string ClientInstallation::Source(const std::string& name, std::size_t size)
{
    return dir_.Write("source/" + name, PatternBytes(size));
}

namespace {

std::string OutputFile(const std::string& name, const TempDir& scratch, const char* extension)
{
    return (scratch.Path() / (fs::path(name).filename().string() + extension)).string();
}

} // namespace

pid_t StartProgram(const std::string& name, const std::vector<std::string>& args, const TempDir& scratch)
{
    const std::string program =
        name.find('/') != std::string::npos ? name : (fs::canonical("/proc/self/exe").parent_path() / name).string();
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = OutputFile(name, scratch, ".out");
    const std::string err = OutputFile(name, scratch, ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args, const TempDir& scratch)
{
    const pid_t pid = StartProgram(name, args, scratch);
    ProgramRun run;
    if (pid < 0)
        return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(OutputFile(name, scratch, ".out"));
    run.err = ReadFile(OutputFile(name, scratch, ".err"));
    return run;
}

SilentListener::SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

SilentListener::~SilentListener()
{
    ::close(socket_);
}

} // namespace k4::test
