#pragma once
// Storage for the large blocks of a data set's values (many megabytes for a
// big practice). Touching fresh memory costs a page fault per page; where the
// system offers huge pages for such blocks, one fault serves 512 pages, which
// turns a first fill of 100,000 rows from mostly faults into mostly work.
#include <cstddef>

namespace k4::platform {

// Blocks below a huge page come from the usual heap. Throws std::bad_alloc.
void* AllocateLargeBlock(std::size_t bytes);
// Takes the size the block was allocated with.
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

template <class T>
class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U>
    explicit LargeBlockAllocator(const LargeBlockAllocator<U>& /*other*/) noexcept
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(AllocateLargeBlock(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { FreeLargeBlock(block, count * sizeof(T)); }

    friend bool operator==(const LargeBlockAllocator& /*a*/, const LargeBlockAllocator& /*b*/) { return true; }
};

} // namespace k4::platform
