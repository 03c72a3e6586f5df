#include "platform/LargeBlock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace k4::platform {
namespace {

// Around the huge page size, where the block changes where it comes from; each
// block is written whole while the others live, so that overlapping or cut
// blocks show as changed bytes.
TEST(LargeBlock, BlocksOfEverySizeHoldTheirBytes)
{
    const std::size_t mb = std::size_t(1) << 20;
    const std::vector<std::size_t> sizes{1, 4096, 2 * mb - 1, 2 * mb, 2 * mb + 1, 7 * mb + 3};
    std::vector<unsigned char*> blocks;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        blocks.push_back(static_cast<unsigned char*>(AllocateLargeBlock(sizes[i])));
        std::memset(blocks[i], static_cast<int>(i + 1), sizes[i]);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(blocks[i][0], i + 1) << sizes[i];
        EXPECT_EQ(blocks[i][sizes[i] - 1], i + 1) << sizes[i];
        FreeLargeBlock(blocks[i], sizes[i]);
    }
}

} // namespace
} // namespace k4::platform
