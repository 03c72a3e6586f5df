#include "platform/ProgramRun.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace k4::platform {

namespace {

int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reaps the child; true once it has ended, with its status.
bool Reaped(pid_t child, int& status, int flags)
{
    for (;;) {
        const pid_t got = ::waitpid(child, &status, flags);
        if (got == child)
            return true;
        if (got == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

std::optional<int> RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                     int timeoutMs)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // In a process group of its own, so that the programs it starts end with it.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw EFOpenError("Cannot start \"" + program + "\". " + std::generic_category().message(error));

    // Polled, so that a program that never ends cannot hold the caller.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (!Reaped(child, status, WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-child, SIGKILL); // the whole group: its children too
            Reaped(child, status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ExitCode(status);
}

} // namespace k4::platform
