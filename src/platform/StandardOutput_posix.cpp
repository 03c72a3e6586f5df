#include "platform/StandardOutput.h"

#include <cerrno>
#include <unistd.h>

namespace k4::platform {

int WriteStandardOutput(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void UseUtf8Console() {}

bool IsTerminal(StandardStream stream)
{
    return ::isatty(stream == StandardStream::Input ? STDIN_FILENO : STDERR_FILENO) == 1;
}

} // namespace k4::platform
