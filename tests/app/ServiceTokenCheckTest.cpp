#include "app/ServiceTokenCheck.h"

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
    test::ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    TdataK4Support data;
    std::string path = dir.Str() + "/pf/DuvoroDuzo/K4/Client/service.token";
};

// The row names the file and how to fix it, never the value; a usable file or
// none gives no row.
TEST_F(ServiceTokenCheckTest, ATokenFileThatCannotBeUsedIsAProblemRow)
{
    CheckServiceToken(data.cdsHealthCheck);
    EXPECT_EQ(Row(), "no row");
    dir.Write("pf/DuvoroDuzo/K4/Client/service.token", "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}");
    fs::permissions(path, fs::perms::owner_read);
    CheckServiceToken(data.cdsHealthCheck);
    EXPECT_EQ(Row(), "no row");

    fs::permissions(path, fs::perms::owner_read | fs::perms::others_read);
    CheckServiceToken(data.cdsHealthCheck);
    EXPECT_EQ(Row(), "Service|service.token|Cannot be used|2|Cannot open file \"" + path +
                         "\". Its group or other users may read it; only its owner may (chmod 600)");
}

} // namespace
} // namespace k4
