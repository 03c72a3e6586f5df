// Thread starts with none of the product's code: the C++ runtime, the static
// winpthreads and wine alone. Each round starts two threads that allocate at
// once, as the product's multi-threaded tests do, many times over; a crash
// here as a thread starts is none of the product's doing.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ThreadStartTest, ThreadsThatAllocateAsTheyStartRunToTheirEnd)
{
    constexpr int Rounds = 300;
    constexpr int PerThread = 200;
    std::atomic<int> finished{0};
    for (int round = 0; round < Rounds; ++round) {
        std::mutex guard;
        std::vector<std::string> shared;
        auto work = [&](int thread) {
            std::vector<std::string> own;
            for (int n = 0; n < PerThread; ++n) {
                own.push_back("T" + std::to_string(thread) + "#" + std::to_string(n));
                const std::lock_guard<std::mutex> lock(guard);
                shared.push_back(own.back());
            }
            ++finished;
        };
        std::thread first(work, 1);
        std::thread second(work, 2);
        first.join();
        second.join();
        ASSERT_EQ(shared.size(), 2u * PerThread);
    }
    EXPECT_EQ(finished.load(), 2 * Rounds);
}

} // namespace
