#pragma once
// Why an upload attempt failed, in the words a support engineer reads in the
// progress window and the final message, rather than the log's class names.
#include <exception>
#include <string>

namespace k4 {

std::string PlainUploadCause(const std::exception& cause);

} // namespace k4
