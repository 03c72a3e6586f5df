#include "platform/Exceptions.h"

#include <cerrno>
#include <string_view>

namespace k4 {

std::string ExceptionClassName(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->ClassName();
    return "Exception";
}

bool EInOutError::AccessDenied() const noexcept
{
    return errorCode_ == EACCES || errorCode_ == EPERM || errorCode_ == EROFS;
}

void AssertionFailed(const char* text, const char* file, int line)
{
    std::string_view path(file);
    const auto slash = path.find_last_of("/\\");
    const std::string_view module = slash == std::string_view::npos ? path : path.substr(slash + 1);
    throw EAssertionFailed(std::string(text) + " (" + std::string(module) + ", line " + std::to_string(line) + ")");
}

} // namespace k4
