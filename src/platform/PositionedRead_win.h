#pragma once
// Reading at an offset, as pread does: the handle's own position is where it was.
#include "platform/Win32_win.h"

#include <cstddef>
#include <cstdint>

namespace k4::platform {

// Up to size bytes from offset, fewer only at the end; -1 with the error set
// (GetLastError) when the read fails.
inline int64_t ReadFullyAt(HANDLE file, int64_t offset, char* buffer, std::size_t size)
{
    // A read with an offset moves a synchronous handle's position: it is put back.
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    const bool positioned = ::SetFilePointerEx(file, zero, &position, FILE_CURRENT);
    std::size_t done = 0;
    bool failed = false;
    while (done < size) {
        const uint64_t at = static_cast<uint64_t>(offset) + done;
        OVERLAPPED overlapped{};
        overlapped.Offset = static_cast<DWORD>(at);
        overlapped.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        const DWORD piece = static_cast<DWORD>(size - done < (1u << 30) ? size - done : (1u << 30));
        if (!::ReadFile(file, buffer + done, piece, &got, &overlapped)) {
            failed = ::GetLastError() != ERROR_HANDLE_EOF;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    const DWORD error = ::GetLastError();
    if (positioned)
        ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    ::SetLastError(error);
    return failed ? -1 : static_cast<int64_t>(done);
}

} // namespace k4::platform
