#pragma once
// Where the K4 client keeps its settings, queue and keys, and how large an
// upload block is. Every value is read anew on each call; no folder is touched.
#include <cstdint>
#include <string>
#include <string_view>

namespace k4 {

std::string K4ClientIniPath();
std::string K4ClientFolder();
std::string K4QueueFolder();
std::string K4KeysFolder();
std::string K4QueueIndexPath();
int32_t K4BlockSize();

// The public key file of a target key. Raises EFOpenError
// "Key file not found [%s]" (with the path) when there is no such file.
std::string FindKeyFile(std::string_view targetKey);

} // namespace k4
