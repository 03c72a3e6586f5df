#pragma once
// Reading whole pieces: at an offset without moving the descriptor's
// position, or from where it stands.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace k4::platform {

// Up to size bytes through readSome(done) (one read(2)-like call for the
// bytes from done on), fewer only at the end; -1 with errno set when a read
// fails. Interrupted reads are retried.
template <typename ReadSome>
int64_t ReadFully(std::size_t size, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = readSome(done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<int64_t>(done);
}

// Up to size bytes from offset, fewer only at the end; -1 with errno set when
// the read fails.
inline int64_t ReadFullyAt(int fd, int64_t offset, char* buffer, std::size_t size)
{
    return ReadFully(size, [=](std::size_t done) {
        return ::pread(fd, buffer + done, size - done, offset + static_cast<int64_t>(done));
    });
}

} // namespace k4::platform
