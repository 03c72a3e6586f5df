#include "support/SupportReport.h"

#include "Commands.h"
#include "TempDir.h"
#include "TestDoubles.h"
#include "WellFormedXml.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Exceptions.h"
#include "support/HtmlReport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

namespace k4 {
namespace {

using test::Quoted;
using test::ReadFile;
using test::RunCommand;
using test::Script;
using test::ScopedEnv;
using test::TempDir;

void AddRow(DataSet& data, const std::vector<FieldValue>& values)
{
    data.Insert();
    for (std::size_t field = 0; field < values.size(); ++field)
        data.SetField(static_cast<int>(field), values[field]);
}

class SupportReportTest : public ::testing::Test {
protected:
    SupportReportTest()
    {
        std::filesystem::create_directory(dir.Path() / "temp");
        facts.FClinicalSystem = "Kestrel Clinical";
        facts.FUserName = "alice";
        facts.FComputerName = "PC1";
        facts.FOperatingSystem = "Windows_NT";
    }
    ~SupportReportTest() override {}
    std::filesystem::path Folder() const { return dir.Path() / "temp" / "K4"; }

    TempDir dir;
    ScopedEnv temp{"Temp", test::Native(dir.Str() + "/temp").c_str()};
    ScopedEnv date{"ShortDateFormat", "dd/mm/yyyy"};
    ScopedEnv time{"LongTimeFormat", "hh:nn:ss"};
    test::FixedClock clock{EncodeDateTime(2024, 3, 5, 14, 7, 9)};
    test::RecordingDesktop desktop;
    TdataK4Support data;
    SystemFacts facts;
};

TEST_F(SupportReportTest, ReportHoldsTheSystemAndEveryRowOfTheFourDataSets)
{
    AddRow(data.cdsHealthCheck, {"Files", "Data file", "Missing", 2, "Reinstall", FieldValue{}});
    AddRow(data.cdsEvents, {"{RULE}", "P1", "Proj", "{REP}", "K4", "Friendly", "file.csv", "PreprocessorGetCSV.rePPCSV",
                            "key1", "https://k4.example/up", 1, "First problem\r\nSecond problem", 2, "Monthly"});
    AddRow(data.cdsLogging, {"Other", "a.log", "/pf/a.log", 1});
    AddRow(data.cdsLogging, {"Eureka Log", "b.elf", "/pf/b.elf", 2});
    data.cdsLogging.SetCurrentRow(0);

    const std::string path = WriteSupportReport(facts, data);
    EXPECT_EQ(path, (Folder() / "report.xml").string());
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<ovSupportDashboardReport>\n"
                              "  <system>\n"
                              "    <reportCreated>05/03/2024 14:07:09</reportCreated>\n"
                              "    <practiceCode />\n"
                              "    <clinSystem>Kestrel Clinical</clinSystem>\n"
                              "    <userName>alice</userName>\n"
                              "    <computerName>PC1</computerName>\n"
                              "    <operatingSystem>Windows_NT</operatingSystem>\n"
                              "  </system>\n"
                              "  <checkList>\n"
                              "    <check>\n"
                              "      <TestGroup>Files</TestGroup>\n"
                              "      <TestName>Data file</TestName>\n"
                              "      <TestResultText>Missing</TestResultText>\n"
                              "      <TestResult>2</TestResult>\n"
                              "      <Resolution>Reinstall</Resolution>\n"
                              "      <LoggingLevel />\n"
                              "    </check>\n"
                              "  </checkList>\n"
                              "  <eventList>\n"
                              "    <event>\n"
                              "      <RULEID>{RULE}</RULEID>\n"
                              "      <PRACTICECODE>P1</PRACTICECODE>\n"
                              "      <PROJECT>Proj</PROJECT>\n"
                              "      <REPORTID>{REP}</REPORTID>\n"
                              "      <PROVIDER>K4</PROVIDER>\n"
                              "      <FRIENDLYFILENAME>Friendly</FRIENDLYFILENAME>\n"
                              "      <FILENAME>file.csv</FILENAME>\n"
                              "      <PREPROCESSOR>PreprocessorGetCSV.rePPCSV</PREPROCESSOR>\n"
                              "      <TARGETKEY>key1</TARGETKEY>\n"
                              "      <TARGETURL>https://k4.example/up</TARGETURL>\n"
                              "      <PERMISSION>1</PERMISSION>\n"
                              "      <TEXT>First problem\r\nSecond problem</TEXT>\n"
                              "      <RESULT>2</RESULT>\n"
                              "      <REPORTNAME>Monthly</REPORTNAME>\n"
                              "    </event>\n"
                              "  </eventList>\n"
                              "  <taskList />\n"
                              "  <logList>\n"
                              "    <log>\n"
                              "      <Group>Eureka Log</Group>\n"
                              "      <Name>b.elf</Name>\n"
                              "      <Text>/pf/b.elf</Text>\n"
                              "      <Result>2</Result>\n"
                              "    </log>\n"
                              "    <log>\n"
                              "      <Group>Other</Group>\n"
                              "      <Name>a.log</Name>\n"
                              "      <Text>/pf/a.log</Text>\n"
                              "      <Result>1</Result>\n"
                              "    </log>\n"
                              "  </logList>\n"
                              "</ovSupportDashboardReport>\n");
    EXPECT_EQ(data.cdsLogging.CurrentRow(), 0); // where the user left it
}

// Values as a hostile installation gives them: a checks file saved in the
// Windows code page, a log file name that is not UTF-8, control characters.
TEST_F(SupportReportTest, ReportIsWellFormedWhateverTheValuesHold)
{
    AddRow(data.cdsHealthCheck, {"Files", "Caf\xE9 \x93menu\x94", "Missing\x01", 2, "Esc \x1B[0m", FieldValue{}});
    AddRow(data.cdsLogging, {"Other", "r\xE9sum\xE9\xFF.log", "/pf/\xC3(\x80\xED\xA0\x80.log", 1});
    facts.FUserName = "tab\tnew\nline\x0B\x7F\xEF\xBF\xBF";

    const std::string xml = ReadFile(WriteSupportReport(facts, data));
    EXPECT_EQ(test::XmlWellFormednessError(xml), "") << xml;
    EXPECT_NE(xml.find("<TestName>Caf\u00E9 \u201Cmenu\u201D</TestName>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<TestResultText>Missing\uFFFD</TestResultText>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Resolution>Esc \uFFFD[0m</Resolution>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Name>r\u00E9sum\u00E9\u00FF.log</Name>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Text>/pf/\u00C3(\u20AC\u00ED\u00A0\u20AC.log</Text>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<userName>tab\tnew\nline\uFFFD\x7F\uFFFD</userName>"), std::string::npos) << xml;
}

TEST_F(SupportReportTest, TaskValuesAreWrittenInTheirTextForms)
{
    data.cdsTasks.Insert();
    data.cdsTasks.SetField("CREATED", EncodeDateTime(2024, 1, 31, 8, 5, 0));
    data.cdsTasks.SetField("CONFIRMBEFOREUPLOAD", false);
    data.cdsTasks.SetField("DELETEFILEONCOMPLETION", true);
    data.cdsTasks.SetField("STARTBYTE", 65536);
    const std::string xml = ReadFile(WriteSupportReport(facts, data));
    EXPECT_NE(xml.find("<CREATED>31/01/2024 08:05:00</CREATED>\n      <LASTSUCCESS />"), std::string::npos);
    EXPECT_NE(xml.find("<STARTBYTE>65536</STARTBYTE>"), std::string::npos);
    EXPECT_NE(xml.find("<CONFIRMBEFOREUPLOAD>False</CONFIRMBEFOREUPLOAD>\n"
                       "      <DELETEFILEONCOMPLETION>True</DELETEFILEONCOMPLETION>\n"
                       "      <NOTES />"),
              std::string::npos);
}

TEST_F(SupportReportTest, ASecondReportReplacesTheFirst)
{
    facts.FPracticeCode = "FIRST";
    WriteSupportReport(facts, data);
    facts.FPracticeCode = "SECOND";
    const std::string path = WriteSupportReport(facts, data);
    const std::string xml = ReadFile(path);
    EXPECT_NE(xml.find("<practiceCode>SECOND</practiceCode>"), std::string::npos);
    EXPECT_EQ(xml.find("FIRST"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator()), 1);
}

TEST_F(SupportReportTest, TheReportFilesAreBothWrittenAndTheHtmlNamed)
{
    EXPECT_EQ(WriteSupportReportFiles(facts, data), (Folder() / "report.html").string());
    EXPECT_TRUE(desktop.Opened.empty()); // the window opens it, and says so
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder() / "report.xml"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder() / "report.html"));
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

TEST_F(SupportReportTest, HtmlReportReadByAParserShowsCountsFindingsMostSevereFirstAndEveryRowEscaped)
{
    K4_SKIP_WITHOUT_LINUX_CHECKERS();
    AddRow(data.cdsHealthCheck, {"Files", "Data file", "Present", 0, "", FieldValue{}});
    AddRow(data.cdsHealthCheck, {"Files", "Client", "Old version", 1, "Update the client", FieldValue{}});
    AddRow(data.cdsEvents, {"{RULE}", "P1", "Proj", "{REP}", "K4", "F", "<script>alert(1)</script>.csv", "", "key1",
                            "https://k4.example/up", 1, "No key file & no \"target\"", 2, "Monthly"});
    AddRow(data.cdsLogging, {"Other", "a.log", "/pf/a.log", 0});
    facts = {"P&1", "Kestrel <Clinical>", "alice", "PC1", "Windows_NT"};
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

// Values from the installation of any length, and the controls Windows-1252's
// undefined bytes become, as a browser's parser reads the page.
TEST_F(SupportReportTest, HtmlReportWrapsLongValuesAndReplacesWhatHtmlForbids)
{
    K4_SKIP_WITHOUT_LINUX_CHECKERS();
    const std::string longName(120, 'N');
    const std::string longValue(10000, 'v');
    AddRow(data.cdsHealthCheck, {"Files", longName, "Missing", 2, "Reinstall", FieldValue{}});
    AddRow(data.cdsEvents, {"{RULE}", "P1", "Proj", "{REP}", "K4", "F", "file.csv", "", "key1", "https://k4.example/up",
                            1, longValue, 2, "Monthly"});
    AddRow(data.cdsLogging, {"Other", "c1 \x81\x8D del \x7F non \xEF\xB7\x90 \xF0\x9F\xBF\xBF", "/pf/a.log", 1});
    facts.FComputerName = std::string(200, 'C');
    const std::string path = dir.Str() + "/report.html";
    WriteHtmlReport(facts, data, path);

    const test::CommandResult parsed = RunCommand("/usr/bin/python3 " + Script("check_html5.py") + " " + Quoted(path));
    ASSERT_EQ(parsed.ExitCode, 0) << parsed.Output;
    const std::vector<std::string> lines = Lines(parsed.Output);
    EXPECT_EQ(Starting(lines, "error"), std::vector<std::string>{});
    const auto cells = Starting(lines, "cell ");
    for (const std::string& whole : {longName, longValue, std::string(200, 'C')})
        EXPECT_NE(std::find(cells.begin(), cells.end(), "cell " + whole), cells.end()) << whole.substr(0, 10);
    EXPECT_NE(std::find(cells.begin(), cells.end(), "cell c1 \uFFFD\uFFFD del \uFFFD non \uFFFD \uFFFD"), cells.end())
        << parsed.Output.substr(0, 2000);

    // A browser engine lays the page out in a window 1,200 px wide; the
    // image is as wide as the page.
    const std::string png = dir.Str() + "/report.png";
    const test::CommandResult rendered =
        RunCommand("QT_QPA_PLATFORM=offscreen wkhtmltoimage -q --width 1200 " + Quoted(path) + " " + Quoted(png));
    ASSERT_EQ(rendered.ExitCode, 0) << rendered.Output;
    const std::string image = ReadFile(png);
    ASSERT_GT(image.size(), 24u);
    const auto byte = [&image](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(image[at])); };
    EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), 1200u); // PNG header: the width

    // Every cell breaks a long value wherever it must; only the result and the
    // page, fixed words, stay on one line.
    const std::string html = ReadFile(path);
    const std::string style = html.substr(html.find("<style>"), html.find("</style>") - html.find("<style>"));
    const std::size_t cellRule = style.find("\nth, td {");
    ASSERT_NE(cellRule, std::string::npos) << style;
    const std::string rule = style.substr(cellRule, style.find('}', cellRule) - cellRule);
    EXPECT_NE(rule.find("overflow-wrap: anywhere;"), std::string::npos) << rule;
    EXPECT_NE(rule.find("word-break: break-word;"), std::string::npos) << rule;
    std::vector<std::string> unbroken;
    for (std::size_t at = style.find("nowrap"); at != std::string::npos; at = style.find("nowrap", at + 1)) {
        const std::size_t lineStart = style.rfind('\n', at) + 1;
        unbroken.push_back(style.substr(lineStart, style.find(" {", lineStart) - lineStart));
    }
    EXPECT_EQ(unbroken, std::vector<std::string>{"table.findings td:nth-child(-n+2)"});
}

TEST_F(SupportReportTest, CollectionFolderIsCreatedOnceAndReused)
{
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    EXPECT_EQ(CollectionFolder(), Folder().string());
    EXPECT_TRUE(std::filesystem::is_directory(Folder()));
    dir.Write("temp/K4/kept.txt", "kept");
    EXPECT_EQ(CollectionFolder(), Folder().string());
    EXPECT_EQ(ReadFile(Folder() / "kept.txt"), "kept");
}

#ifndef _WIN32 // POSIX file modes and symbolic links
// A shared temporary folder holds K4 for everyone: it is made for the user
// alone, one that others may write to is refused, and links planted at
// report.xml or report.html are replaced, not written through.
TEST_F(SupportReportTest, TheCollectionFolderIsPrivateAndItsReportsOwnerOnly)
{
    const std::string victim = dir.Write("victim", "someone else's");
    EXPECT_EQ(CollectionFolder(), Folder().string());
    struct stat info {};
    ASSERT_EQ(::stat(Folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::create_symlink(victim, Folder() / "report.xml");
    std::filesystem::create_symlink(victim, Folder() / "report.html");
    WriteSupportReportFiles(facts, data);
    EXPECT_EQ(ReadFile(victim), "someone else's");
    for (const char* name : {"report.xml", "report.html"}) {
        EXPECT_FALSE(std::filesystem::is_symlink(Folder() / name)) << name;
        ASSERT_EQ(::stat((Folder() / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    ::chmod(Folder().c_str(), 0777);
    EXPECT_THROW(WriteSupportReportFiles(facts, data), EInOutError);
}
#endif

TEST_F(SupportReportTest, AFolderThatCannotBeCreatedStopsTheReport)
{
    ScopedEnv missing("Temp", test::Native(dir.Str() + "/no/such").c_str());
    const std::string folder = test::Native(dir.Str() + "/no/such/K4");
    try {
        WriteSupportReportFiles(facts, data);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(folder), std::string::npos) << e.what();
    }
    EXPECT_TRUE(desktop.Opened.empty());
}

TEST_F(SupportReportTest, WithoutTempTheSystemTemporaryFolderServes)
{
    ScopedEnv noTemp("Temp", nullptr);
    ScopedEnv tmpDir("TMPDIR", dir.Str().c_str()); // where POSIX keeps it
    ScopedEnv tmp("TMP", dir.Str().c_str());       // and Windows
    EXPECT_EQ(CollectionFolder(), (dir.Path() / "K4").string());
}

} // namespace
} // namespace k4
