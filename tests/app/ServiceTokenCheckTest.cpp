/*
 * Tests that CheckServiceToken adds a health-check row only when the token file exists but cannot
 * be used. Row() joins the first row's group, name, result text, result and resolution with "|",
 * or returns "no row" when the data set is empty. The fixture points ProgramFiles at a temp
 * folder, so the token path lies under it.
 */
#include "app/ServiceTokenCheck.h"

#include "FileAccess.h"
#include "TempDir.h"
#include "model/dmK4Support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace k4 {
namespace {

namespace fs = std::filesystem;

class ServiceTokenCheckTest : public ::testing::Test {
protected:
    std::string Row() const
    {
        const DataSet& checks = data.cdsHealthCheck;
        if (checks.RecordCount() == 0)
            return "no row";
        return checks.Text(0, HealthCheckField::TestGroup) + "|" + checks.Text(0, HealthCheckField::TestName) + "|" +
               checks.Text(0, HealthCheckField::TestResultText) + "|" + checks.Text(0, HealthCheckField::TestResult) +
               "|" + checks.Text(0, HealthCheckField::Resolution);
    }

    test::TempDir dir;
    test::ScopedEnv programFiles{"ProgramFiles", test::Native(dir.Str() + "/pf").c_str()};
    TdataK4Support data;
    std::string path = test::Native(dir.Str() + "/pf/DuvoroDuzo/K4/Client/service.token");
};

// The row names the file and how to fix it, never the value; a usable file or
// none gives no row.
TEST_F(ServiceTokenCheckTest, ATokenFileThatCannotBeUsedIsAProblemRow)
{
    // With no token file there is nothing to check, so no row is added.
    CheckServiceToken(data.cdsHealthCheck);
    EXPECT_EQ(Row(), "no row");
    fs::create_directories(fs::path(path).parent_path());
    test::WriteOwnerOnly(path, "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}");
    CheckServiceToken(data.cdsHealthCheck);
    EXPECT_EQ(Row(), "no row");

    // Once other users may read the file, it counts as unusable: the row gives result 2 and a
    // resolution that quotes the path and the reason, never the token itself.
    test::LetRead(path, test::Reader::Others);
    CheckServiceToken(data.cdsHealthCheck);
    EXPECT_EQ(Row(), "Service|service.token|Cannot be used|2|Cannot open file \"" + path + "\". " +
                         test::OthersMayReadReason());
}

} // namespace
} // namespace k4
