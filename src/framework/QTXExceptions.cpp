#include "framework/QTXExceptions.h"

#include "framework/QTXLogging.h"

namespace k4 {

void HandleException(const void* sender, const std::exception* e, LogLevel level)
{
    K4_ASSERT(sender != nullptr);
    K4_ASSERT(e != nullptr);
    LogFmt("%s (%s)", {ExceptionClassName(*e), e->what()}, level);
}

} // namespace k4
