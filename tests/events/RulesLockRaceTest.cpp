// Two real processes deleting rules from one store at the same time: each
// Delete takes the rules lock, and no process may undo another's removal.
#include "events/ReportEventConfiguration.h"

#include "RulesStore.h"
#include "platform/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <thread>
#include <unistd.h>
#include <string>

namespace k4 {
namespace {

constexpr int RulesPerProcess = 30;
const char* const RaceSide = "K4_RULES_RACE_SIDE";

std::string RuleId(char side, int n)
{
    return std::string(1, side) + std::to_string(n);
}

// The side's part of the race, run only inside the child process that the
// race starts (the store is the parent's, by the inherited WinDir).
void DeleteSide(char side)
{
    const char* chosen = std::getenv(RaceSide);
    if (chosen == nullptr || *chosen != side)
        GTEST_SKIP() << "run by RulesLockRace.TwoProcessesLoseNoDelete";
    // Pauses of a random length between the Deletes, so that the two meet at
    // every moment of each other's Delete; the other waits for the lock in
    // steps of 500 ms, and finds it free within a few.
    std::minstd_rand random(static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> pause(0, 400);
    for (int n = 0; n < RulesPerProcess; ++n) {
        TReportEventConfiguration configuration;
        configuration.DeleteRule("P1", "{" + RuleId(side, n) + "}");
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
}

TEST(RulesLockRaceSide, A)
{
    DeleteSide('A');
}
TEST(RulesLockRaceSide, B)
{
    DeleteSide('B');
}

std::optional<int> RunSide(char side)
{
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=RulesLockRaceSide.") + side;
    // The side is named in the program's environment by a shell, so that the
    // two processes start from one test process without changing its own.
    return platform::RunProgramAndWait(
        "sh", {"-c", std::string(RaceSide) + "=" + side + " exec \"$0\" \"$1\"", self, filter}, 120000);
}

TEST(RulesLockRace, TwoProcessesLoseNoDelete)
{
    test::RulesStore store;
    std::string rules = test::RuleXml({{"ruleId", "KEEP"}, {"practiceCode", "P1"}});
    for (int n = 0; n < RulesPerProcess; ++n) {
        for (char side : {'A', 'B'})
            rules += test::RuleXml({{"ruleId", RuleId(side, n)}, {"practiceCode", "P1"}});
    }
    store.Write("reportEvents.xml", test::RulesXml(rules));

    auto a = std::async(std::launch::async, RunSide, 'A');
    auto b = std::async(std::launch::async, RunSide, 'B');
    EXPECT_EQ(a.get(), 0) << "every Delete of A succeeds";
    EXPECT_EQ(b.get(), 0) << "every Delete of B succeeds";

    TReportRuleList left;
    TReportEventConfiguration configuration;
    configuration.GetAllRules(left);
    std::string ids;
    for (int i = 0; i < left.Count(); ++i)
        ids += left[i].ruleId + " ";
    EXPECT_EQ(ids, "{KEEP} ") << "a deleted rule came back";
    EXPECT_EQ(store.Read("reportEvents.lck"), "");
}

} // namespace
} // namespace k4
