#pragma once
// Files that hold a secret: read only when no one but their owner may read them.
#include <string>
#include <string_view>

namespace k4::platform {

// The whole content of a file that neither its group nor others may read.
// Raises EFOpenError naming the path when it cannot be read or when others may
// read it; the content never goes into a message.
std::string ReadPrivateFile(std::string_view path);

} // namespace k4::platform
