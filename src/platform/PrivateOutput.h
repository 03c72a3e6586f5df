#pragma once
// Files the product writes into a folder that another local user might reach
// (a shared temporary folder, a drop folder): each is written under a name of
// its own and only then given its final name, so that nothing planted at that
// name (a link to someone else's file) is ever followed or written through.
#include "platform/FileContent.h"

#include <string>
#include <string_view>

namespace k4::platform {

// The folder, made readable, writable and searchable by the current user only
// when missing (one level). An existing one must be a real folder (not a link
// or junction) that belongs to the current user and that no one else may
// write to. EInOutError naming the folder and the reason otherwise.
void EnsurePrivateFolder(std::string_view folder);

// A file readable by its owner only, written without a name (or under a
// temporary one) in its folder and named when complete. One that is never
// named leaves nothing behind.
class NewPrivateFile {
public:
    // EInOutError naming the folder when it cannot be made there.
    explicit NewPrivateFile(std::string_view folder);
    ~NewPrivateFile();
    NewPrivateFile(const NewPrivateFile&) = delete;
    NewPrivateFile& operator=(const NewPrivateFile&) = delete;

    // EInOutError when the write fails.
    void Write(std::string_view bytes);
    // Gives the file the name (a plain file name) in its folder unless an
    // entry of that name exists, which is never replaced: false then, and the
    // file may be named again. EInOutError for any other failure.
    bool Publish(std::string_view name);
    // Gives the file the name, replacing the entry there itself (a link is
    // replaced, never followed); a folder there is refused. EInOutError.
    void Replace(std::string_view name);

private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string folder_; // as given
    std::string onDisk_;
    std::string temporary_; // the named copy, when the file system has no unnamed files
    int fd_ = -1;           // on Windows the handle (see Win32_win.h)
};

// Writes the file named name in the folder by way of a NewPrivateFile that
// replaces the entry there (see Replace). EInOutError.
void ReplacePrivateFile(std::string_view folder, std::string_view name,
                        const std::function<void(const ContentSink&)>& produce);

} // namespace k4::platform
