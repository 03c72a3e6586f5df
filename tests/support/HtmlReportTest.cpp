#include "support/HtmlReport.h"

#include "Commands.h"
#include "TempDir.h"
#include "TestDoubles.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <sstream>

namespace k4 {
namespace {

using test::Quoted;
using test::RunCommand;
using test::Script;
using test::TempDir;

void AddRow(DataSet& data, const std::vector<FieldValue>& values)
{
    data.Insert();
    for (std::size_t field = 0; field < values.size(); ++field)
        data.SetField(static_cast<int>(field), values[field]);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.starts_with(prefix))
            found.push_back(line);
    }
    return found;
}

TEST(HtmlReportTest, ParsedReportShowsCountsFindingsMostSevereFirstAndEveryRowEscaped)
{
    test::ScopedEnv date{"ShortDateFormat", "dd/mm/yyyy"};
    test::ScopedEnv time{"LongTimeFormat", "hh:nn:ss"};
    test::FixedClock clock{EncodeDateTime(2024, 3, 5, 14, 7, 9)};
    TdataK4Support data;
    AddRow(data.cdsHealthCheck, {"Files", "Data file", "Present", 0, "", FieldValue{}});
    AddRow(data.cdsHealthCheck, {"Files", "Client", "Old version", 1, "Update the client", FieldValue{}});
    AddRow(data.cdsEvents, {"{RULE}", "P1", "Proj", "{REP}", "K4", "F", "<script>alert(1)</script>.csv", "", "key1",
                            "https://k4.example/up", 1, "No key file & no \"target\"", 2, "Monthly"});
    AddRow(data.cdsLogging, {"Other", "a.log", "/pf/a.log", 0});
    const SystemFacts facts{"P&1", "Kestrel <Clinical>", "alice", "PC1", "Windows_NT"};
    TempDir dir;
    const std::string path = dir.Str() + "/report.html";
    WriteHtmlReport(facts, data, path);

    const test::CommandResult parsed = RunCommand("python3 " + Script("check_html.py") + " " + Quoted(path));
    ASSERT_EQ(parsed.ExitCode, 0) << parsed.Output;
    const std::vector<std::string> lines = Lines(parsed.Output);
    EXPECT_EQ(Starting(lines, "scripts"), std::vector<std::string>{"scripts 0"});
    EXPECT_EQ(Starting(lines, "external"), std::vector<std::string>{"external 0"});
    EXPECT_EQ(Starting(lines, "count"), (std::vector<std::string>{"count problem 1", "count warning 1", "count ok 2"}));
    EXPECT_EQ(Starting(lines, "colour"),
              (std::vector<std::string>{"colour problem #f8d0cc", "colour warning #fdedb8", "colour ok #cfe8d0"}));
    EXPECT_EQ(Starting(lines, "row facts"),
              (std::vector<std::string>{"row facts|:Practice|:P&1", "row facts|:Clinical system|:Kestrel <Clinical>",
                                        "row facts|:Computer|:PC1", "row facts|:User|:alice",
                                        "row facts|:Operating system|:Windows_NT",
                                        "row facts|:Created|:05/03/2024 14:07:09"}));
    EXPECT_EQ(Starting(lines, "row findings|problem"),
              (std::vector<std::string>{"row findings|problem:Problem|:Events|:Proj/Monthly|"
                                        ":No key file & no \"target\"|:"}));
    const auto findings = Starting(lines, "row findings|");
    ASSERT_EQ(findings.size(), 3u); // the header, then the Problem before the Warning
    EXPECT_EQ(findings[2], "row findings|warning:Warning|:Configuration|:Client|:Old version|:Update the client");
    const auto events = Starting(lines, "row data|:{RULE}");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("|:<script>alert(1)</script>.csv|"), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("|problem:Problem|"), std::string::npos) << events[0];
    EXPECT_EQ(Starting(lines, "row data|:Files").size(), 2u);
    EXPECT_EQ(Starting(lines, "row data|:Other").size(), 1u);
    const std::string html = test::ReadFile(path);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
}

} // namespace
} // namespace k4
