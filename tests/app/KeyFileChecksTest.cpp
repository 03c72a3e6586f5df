/*
 * Tests that CheckKeyFiles adds one "Keys" row for each distinct target key named in
 * reportEvents.xml, marking its .pub file Present or Missing. The fixture writes only NDA.pub
 * under a Program Files folder redirected into a temporary directory, so every other key is
 * missing. KeyRows reads the rows back in the order they were added. The tests also show that no
 * rules give no rows, and that a rules file that fails to read throws and adds nothing.
 */
#include "app/KeyFileChecks.h"

#include "RulesStore.h"
#include "model/dmK4Support.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k4 {
namespace {

using test::RulesXml;
using test::RuleXml;

class KeyFileChecksTest : public ::testing::Test {
protected:
    // NDA.pub is the only key file on disk, so every other key name in a test is expected to be
    // reported Missing.
    KeyFileChecksTest() { dir.Write("pf/DuvoroDuzo/K4/Client/Keys/NDA.pub", "key"); }

    // Rows in the order they were added, each as "name|text|result|resolution".
    std::vector<std::string> KeyRows() const
    {
        // The data set is walked from its last record back to its first to get rows in the order
        // they were added, which implies each new row is stored ahead of the earlier ones.
        const DataSet& checks = data.cdsHealthCheck;
        std::vector<std::string> rows;
        for (int row = checks.RecordCount() - 1; row >= 0; --row) {
            // Every row CheckKeyFiles adds must be in the Keys group with no logging level, so a
            // stray row from another check fails here.
            EXPECT_EQ(checks.Text(row, HealthCheckField::TestGroup), "Keys");
            EXPECT_EQ(checks.Text(row, HealthCheckField::LoggingLevel), "");
            rows.push_back(checks.Text(row, HealthCheckField::TestName) + "|" +
                           checks.Text(row, HealthCheckField::TestResultText) + "|" +
                           checks.Text(row, HealthCheckField::TestResult) + "|" +
                           checks.Text(row, HealthCheckField::Resolution));
        }
        return rows;
    }

    test::TempDir dir;
    // Declared after dir, so the temporary directory already exists when its path is read for
    // ProgramFiles.
    test::ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    test::RulesStore store;
    test::FixedClock clock;
    TdataK4Support data;
};

TEST_F(KeyFileChecksTest, OneRowPerDistinctKeyInDocumentOrder)
{
    // FLU appears twice and " NDA " matches NDA once trimmed, so they give no extra rows. "nda" is
    // its own row. A rule with no targetKey gives ".pub". "../Keys/NDA" is reported Missing even
    // though, as a path, it would lead back to NDA.pub. That leaves five rows.
    store.Write("reportEvents.xml", RulesXml(RuleXml({{"targetKey", "FLU"}, {"provider", "R6"}, {"permission", "0"}}) +
                                             RuleXml({{"targetKey", "NDA"}}) + RuleXml({{"targetKey", " NDA "}}) +
                                             RuleXml({{"targetKey", "FLU"}}) + RuleXml({{"targetKey", "nda"}}) +
                                             RuleXml({{"provider", "K4"}}) + RuleXml({{"targetKey", "../Keys/NDA"}})));
    CheckKeyFiles(data.cdsHealthCheck);
    EXPECT_EQ(KeyRows(), (std::vector<std::string>{
                             "FLU.pub|Missing|2|Install key using repository installer",
                             "NDA.pub|Present|0|",
                             "nda.pub|Present|0|", // a different key, found as the file system finds it
                             ".pub|Missing|2|Install key using repository installer",
                             "../Keys/NDA.pub|Missing|2|Install key using repository installer",
                         }));
}

TEST_F(KeyFileChecksTest, NoRulesNoRows)
{
    CheckKeyFiles(data.cdsHealthCheck);
    EXPECT_EQ(data.cdsHealthCheck.RecordCount(), 0);
}

TEST_F(KeyFileChecksTest, AReadingFailureAddsNoRow)
{
    // The second rule's permission "?" cannot convert. Since even the valid NDA rule leaves no
    // row, every rule is read before any row is added.
    store.Write("reportEvents.xml", RulesXml(RuleXml({{"targetKey", "NDA"}}) + RuleXml({{"permission", "?"}})));
    EXPECT_THROW(CheckKeyFiles(data.cdsHealthCheck), EConvertError);
    EXPECT_EQ(data.cdsHealthCheck.RecordCount(), 0);
}

} // namespace
} // namespace k4
