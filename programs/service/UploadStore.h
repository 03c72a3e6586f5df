#pragma once
// The service stand-in's store: the blocks of each upload kept at their offsets
// in a partial file, and on the post the file opened with a private key and
// placed under received/<practiceCode>/<fileName>.
#include "upload/service/ImportedService.h"

#include <mutex>
#include <set>
#include <string>

namespace k4 {

class UploadStore {
public:
    UploadStore(std::string storeDir, std::string keysDir);

    Result_SendFileBlock StoreBlock(const std::string& fileId, int32_t startByte, int32_t blockSize,
                                    const std::string& buffer, std::string& errMsg);
    Result_PostFile Post(const std::string& fileId, const std::string& practiceCode, const std::string& fileName,
                         std::string& errMsg);
    // Drops what the store holds of an upload, so that it must start again.
    void Forget(const std::string& fileId);

private:
    std::string PartialPath(const std::string& fileId) const;

    std::string storeDir_;
    std::string keysDir_;
    std::mutex mutex_;
    std::set<std::string> posted_;
};

// A name that stays inside its folder: not empty, not "." or "..", without
// separators, drive colons or control characters.
bool IsPlainFileName(const std::string& name);

} // namespace k4
