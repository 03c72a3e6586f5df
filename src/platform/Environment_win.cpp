#include "platform/Environment.h"

#include "platform/Win32_win.h"

namespace k4::platform {

std::string GetEnv(std::string_view name)
{
    // Windows compares names without regard to case itself.
    if (name.empty() || name.find('=') != std::string_view::npos)
        return {};
    const std::wstring wideName = Widen(name);
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length =
            ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0)
            return {};
        if (length < value.size()) {
            value.resize(length);
            return Narrow(value);
        }
        value.resize(length); // the size asked for includes the terminator
    }
}

} // namespace k4::platform
