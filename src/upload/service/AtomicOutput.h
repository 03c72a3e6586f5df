#pragma once
// Files written so that they appear complete or not at all: the bytes go to a
// temporary file beside the destination, which is flushed and renamed over it
// only by Commit. Raises EInOutError naming the destination.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace k4 {

class AtomicOutput {
public:
    explicit AtomicOutput(const std::string& path);
    ~AtomicOutput(); // without Commit the temporary file goes
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    void Write(const unsigned char* data, std::size_t size);
    void Write(std::string_view data) { Write(reinterpret_cast<const unsigned char*>(data.data()), data.size()); }
    void Commit();

private:
    [[noreturn]] void Fail(const char* what);

    std::string path_;
    std::string temporary_;
    int fd_;
    uint64_t written_ = 0;
    uint64_t started_ = 0; // bytes whose writeback has been started
};

// Creates a file that must not exist yet, with the given mode.
void WriteNewFile(const std::string& path, std::string_view content, unsigned mode);

} // namespace k4
