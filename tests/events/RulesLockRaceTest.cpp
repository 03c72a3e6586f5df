// Two real processes deleting rules from one store at the same time: each
// Delete takes the rules lock, and no process may undo another's removal.
#include "events/ReportEventConfiguration.h"

#include "RulesStore.h"
#include "platform/ProgramRun.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

namespace k4 {
namespace {

constexpr int RulesPerProcess = 30;

std::string RuleId(char side, int n)
{
    return std::string(1, side) + std::to_string(n);
}

// Each side is a process of its own, so that the lock is contended between
// processes; the store is this one's, by the inherited WinDir.
std::optional<int> RunSide(char side)
{
    return platform::RunProgramAndWait(K4_RULES_DELETE_SIDE, {std::string(1, side), std::to_string(RulesPerProcess)},
                                       120000);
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
