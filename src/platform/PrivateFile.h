#pragma once
// Files that hold a secret: read only when no one but their owner may read them.
#include <cstddef>
#include <string>
#include <string_view>

namespace k4::platform {

// The whole content of a regular file of at most limit bytes that neither its
// group nor others may read. Raises EFOpenError naming the path when it cannot
// be read, is not a regular file (a pipe is never waited on), is larger or
// when others may read it; the content never goes into a message.
std::string ReadPrivateFile(std::string_view path, std::size_t limit);

} // namespace k4::platform
