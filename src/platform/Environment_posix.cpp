#include "platform/Environment.h"

#include "platform/Convert.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace k4::platform {

std::string GetEnv(std::string_view name)
{
    const std::string exact(name);
    if (exact.find('=') != std::string::npos)
        return {};
    if (const char* value = std::getenv(exact.c_str()))
        return value;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals && SameTextAscii(std::string_view(*entry, equals - *entry), name))
            return equals + 1;
    }
    return {};
}

} // namespace k4::platform
