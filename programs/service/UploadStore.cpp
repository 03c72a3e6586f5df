#include "UploadStore.h"

#include "platform/Format.h"
#include "upload/service/K4Security.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace k4 {

namespace {

// A file identifier is a braced GUID; only then may it name a partial file.
bool IsFileId(const std::string& fileId)
{
    return fileId.size() == 38 && fileId.front() == '{' && fileId.back() == '}' &&
           std::all_of(fileId.begin() + 1, fileId.end() - 1,
                       [](unsigned char c) { return c == '-' || std::isxdigit(c); });
}

std::vector<std::string> PrivateKeyFiles(const std::string& keysDir)
{
    std::vector<std::string> keys;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(keysDir, error))
        if (entry.is_regular_file() && entry.path().extension() == ".key")
            keys.push_back(entry.path().string());
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && std::none_of(name.begin(), name.end(), [](unsigned char c) {
        return c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F;
    });
}

UploadStore::UploadStore(std::string storeDir, std::string keysDir)
    : storeDir_(std::move(storeDir)), keysDir_(std::move(keysDir))
{
    fs::create_directories(fs::path(storeDir_) / "partial");
    fs::create_directories(fs::path(storeDir_) / "received");
}

std::string UploadStore::PartialPath(const std::string& fileId) const
{
    return (fs::path(storeDir_) / "partial" / fileId.substr(1, 36)).string();
}

Result_SendFileBlock UploadStore::StoreBlock(const std::string& fileId, int32_t startByte, int32_t blockSize,
                                             const std::string& buffer, std::string& errMsg)
{
    if (!IsFileId(fileId) || startByte < 0 || blockSize <= 0 || buffer.size() > static_cast<size_t>(blockSize)) {
        errMsg = "Invalid block";
        return Result_SendFileBlock::res_sfbInvalidBlock;
    }
    std::lock_guard lock(mutex_);
    const std::string path = PartialPath(fileId);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        errMsg = std::strerror(errno);
        return Result_SendFileBlock::res_sfbFailure;
    }
    struct stat info {};
    ::fstat(fd, &info);
    // A block must continue what the store holds (or repeat part of it, when an
    // answer was lost); a gap means the client and the store disagree.
    if (startByte > info.st_size) {
        ::close(fd);
        errMsg = "Block does not follow the stored bytes";
        return Result_SendFileBlock::res_sfbInvalidBlock;
    }
    const off_t end = static_cast<off_t>(startByte) + static_cast<off_t>(buffer.size());
    const bool written = ::pwrite(fd, buffer.data(), buffer.size(), startByte) == static_cast<ssize_t>(buffer.size()) &&
                         ::ftruncate(fd, end) == 0;
    if (!written)
        errMsg = std::strerror(errno);
    ::close(fd);
    return written ? Result_SendFileBlock::res_sfbSuccess : Result_SendFileBlock::res_sfbFailure;
}

Result_PostFile UploadStore::Post(const std::string& fileId, const std::string& practiceCode,
                                  const std::string& fileName, std::string& errMsg)
{
    if (!IsFileId(fileId) || !IsPlainFileName(practiceCode) || !IsPlainFileName(fileName)) {
        errMsg = "Invalid file identifier, practice code or file name";
        return Result_PostFile::res_pfFailure;
    }
    std::lock_guard lock(mutex_);
    const std::string partial = PartialPath(fileId);
    if (!fs::exists(partial)) {
        // A repeated post, after its first answer was lost, finds the work done.
        if (posted_.count(fileId) != 0)
            return Result_PostFile::res_pfSuccess;
        errMsg = Format("Nothing received for %s", {fileId});
        return Result_PostFile::res_pfFailure;
    }
    const fs::path folder = fs::path(storeDir_) / "received" / practiceCode;
    try {
        fs::create_directories(folder);
        OpenUploadFile(partial, (folder / fileName).string(), PrivateKeyFiles(keysDir_));
    } catch (const std::exception& e) {
        errMsg = e.what();
        return Result_PostFile::res_pfFailure;
    }
    fs::remove(partial);
    posted_.insert(fileId);
    return Result_PostFile::res_pfSuccess;
}

void UploadStore::Forget(const std::string& fileId)
{
    if (!IsFileId(fileId))
        return;
    std::lock_guard lock(mutex_);
    std::error_code error;
    fs::remove(PartialPath(fileId), error);
}

} // namespace k4
