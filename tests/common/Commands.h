#pragma once
// Real programs that read what the support code writes: a zip reader, an HTML
// parser, sha256sum.
#include <sys/wait.h>

#include <cstdio>
#include <string>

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
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
