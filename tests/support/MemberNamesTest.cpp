#include "support/MemberNames.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

TEST(MemberNamesTest, WhatWindowsCannotUnpackGetsASafeName)
{
    const std::string longStem(300, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"K4Client.log", "K4Client.log"},
        {"a:b?.log", "a_b_.log"},
        {"q\"<>|*.csl", "q_____.csl"},
        {"tab\there\x01.log", "tab_here_.log"},
        {"back\\slash.log", "back_slash.log"},
        {"CON.log", "_CON.log"},
        {"nul", "_nul"},
        {"Com1.trace.elf", "_Com1.trace.elf"},
        {"console.log", "console.log"},
        {"trailing. .", "trailing___"},
        {"caf\xe9.log", "caf\u00e9.log"},
        {"na\xc3\xafve.log", "na\u00efve.log"},
        {longStem + ".log", std::string(MaxMemberName - 12 - 4, 'x') + ".log"},
    };
    for (const auto& [name, member] : cases) {
        MemberNames names;
        EXPECT_EQ(names.Add("client-logs/", name), "client-logs/" + member) << name;
    }
}

TEST(MemberNamesTest, CaseTwinsAndMappedTwinsStayApart)
{
    MemberNames names;
    EXPECT_EQ(names.Add("client-logs/", "Trace.log"), "client-logs/Trace.log");
    EXPECT_EQ(names.Add("client-logs/", "trace.log"), "client-logs/trace~2.log");
    EXPECT_EQ(names.Add("client-logs/", "TRACE.LOG"), "client-logs/TRACE~3.LOG");
    EXPECT_EQ(names.Add("client-logs/", "a:b.log"), "client-logs/a_b.log");
    EXPECT_EQ(names.Add("client-logs/", "a?b.log"), "client-logs/a_b~2.log");
    EXPECT_EQ(names.Add("queue/", "trace.log"), "queue/trace.log");
}

} // namespace
} // namespace k4
