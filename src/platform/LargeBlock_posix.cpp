#include "platform/LargeBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace k4::platform {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t WholePages(std::size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

} // namespace

void* AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < HugePage)
        return ::operator new(bytes);
    const std::size_t size = WholePages(bytes);
    // One page more than needed, so that a start on a huge page boundary fits.
    void* mapped = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const std::size_t head = (HugePage - reinterpret_cast<std::uintptr_t>(mapped) % HugePage) % HugePage;
    char* block = static_cast<char*>(mapped) + head;
    if (head > 0)
        ::munmap(mapped, head);
    ::munmap(block + size, HugePage - head);
    // Only a wish: without huge pages the block works all the same.
    ::madvise(block, size, MADV_HUGEPAGE);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_register_root_region(block, size); // the texts it points to are not leaks
#endif
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (bytes < HugePage) {
        ::operator delete(block);
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(block, WholePages(bytes));
#endif
    ::munmap(block, WholePages(bytes));
}

} // namespace k4::platform
