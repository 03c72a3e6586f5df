#pragma once
// Real programs that read what the support code writes: a zip reader, an HTML
// parser, sha256sum.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The checkers are Linux programs run through a POSIX shell.
#ifdef _WIN32
#define K4_SKIP_WITHOUT_LINUX_CHECKERS()                                                                               \
    GTEST_SKIP() << "runs python3 or sha256sum, Linux programs, through a POSIX shell"
#else
#define K4_SKIP_WITHOUT_LINUX_CHECKERS() static_cast<void>(0)
#endif

namespace k4::test {

struct CommandResult {
    int ExitCode = -1;
    std::string Output;
};

// Runs the command line through the shell, standard error joined to the output.
inline CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        result.Output.append(buffer, got);
    const int status = pclose(pipe);
#ifdef _WIN32
    result.ExitCode = status;
#else
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return result;
}

inline std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// A checker script of tests/support (the test program defines K4_SOURCE_DIR).
inline std::string Script(const char* name)
{
    return Quoted(std::string(K4_SOURCE_DIR) + "/tests/support/" + name);
}

} // namespace k4::test
