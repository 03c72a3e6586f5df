#include "platform/SystemDesktop.h"

#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"

#include <csignal>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace k4::platform {

namespace {

// The argument handed to the opener: an existing file or folder by its on-disk
// name, and never something the opener could take for an option.
std::string OpenArgument(std::string_view target)
{
    std::string argument(target);
    if (target.find("://") == std::string_view::npos) {
        std::error_code ec;
        const std::filesystem::path resolved = ResolvePath(target);
        if (std::filesystem::exists(resolved, ec))
            argument = resolved.string();
    }
    if (argument.starts_with('-'))
        argument.insert(0, "./");
    return argument;
}

std::string OpenFailureText(const std::string& target, const std::string& command, int status)
{
    const std::string how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                              : "was ended by signal " + std::to_string(WTERMSIG(status));
    return "Could not open \"" + target + "\": \"" + command + "\" " + how +
           ". Install a program that opens it, or set the environment variable K4_OPEN_COMMAND.";
}

class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        // Its own session: a Ctrl-C meant for the dashboard leaves it alone.
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

void SystemDesktop::Open(std::string_view target)
{
    std::string command = GetEnv("K4_OPEN_COMMAND");
    if (command.empty())
        command = "xdg-open";
    std::string argument = OpenArgument(target);
    char* argv[] = {command.data(), argument.data(), nullptr};
    SpawnAttributes attributes;
    pid_t child = 0;
    if (const int error = ::posix_spawnp(&child, command.c_str(), nullptr, attributes.Get(), argv, environ))
        throw EInOutError("Cannot open \"" + std::string(target) + "\": the program \"" + command +
                          "\" could not be started (" + std::generic_category().message(error) +
                          "). Install it (xdg-utils), or set the environment variable K4_OPEN_COMMAND "
                          "to the program that opens files.");
    // Reaped in the background, so that no zombie is left and the caller
    // does not wait for the opener; an opener that fails says so only by its status.
    try {
        std::thread([child, what = std::string(target), command] {
            int status = 0;
            if (::waitpid(child, &status, 0) == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                ReportOpenFailure(OpenFailureText(what, command, status));
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the finished opener waits for our own exit.
    }
}

} // namespace k4::platform
