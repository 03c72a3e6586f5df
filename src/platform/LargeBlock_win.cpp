#include "platform/LargeBlock.h"

#include <new>

namespace k4::platform {

// Large pages on Windows need the "Lock pages in memory" right, which a support
// technician's account does not have: the usual heap serves every block.
void* AllocateLargeBlock(std::size_t bytes)
{
    return ::operator new(bytes);
}

void FreeLargeBlock(void* block, std::size_t /*bytes*/) noexcept
{
    ::operator delete(block);
}

} // namespace k4::platform
