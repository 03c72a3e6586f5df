#pragma once
// Where the K4 client keeps its settings, queue and keys, and how large an
// upload block is. Every value is read anew on each call; no folder is touched.
#include "platform/Paths.h"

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

// FindKeyFile for many keys in one go (a fill): the keys folder is read from
// the settings once and listed at most once.
class KeyFileLookup {
public:
    KeyFileLookup();
    std::string Find(std::string_view targetKey);
    // Whether Find finds it, without the cost of an exception for a missing
    // key, as a fill of many rules meets many.
    bool Exists(std::string_view targetKey);

private:
    std::string folder_;
    platform::FolderLookup files_;
};

} // namespace k4
