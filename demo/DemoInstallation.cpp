#include "DemoInstallation.h"

#include "PeBuilder.h"
#include "SampleChecks.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FileContent.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace k4::demo {
namespace {

void WriteText(const fs::path& file, std::string_view text)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// An executable whose version resource says version; nothing: no resource.
void WriteExecutable(const fs::path& file, std::optional<std::string> version)
{
    pe::PeOptions options;
    options.withVersionResource = version.has_value();
    options.fileVersion = version;
    const auto image = pe::BuildPe(options);
    WriteText(file, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

constexpr const char* LoggingSettings = "[Logging]\r\nLevel=2\r\nAppSpecificLogging=1\r\n"
                                        "\r\n[K4Client]\r\nLevel=4\r\n"
                                        "\r\n[Vellix]\r\nLevel=1\r\n";

using TAttributes = std::initializer_list<std::pair<const char*, std::string>>;

void AddElement(pugi::xml_node parent, const char* name, TAttributes attributes)
{
    pugi::xml_node element = parent.append_child(name);
    for (const auto& [attribute, value] : attributes)
        element.append_attribute(attribute).set_value(value.c_str());
}

std::string XmlText(pugi::xml_document& doc)
{
    pugi::xml_node declaration = doc.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("utf-8");
    std::ostringstream text;
    doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

struct DemoRule {
    const char* Id; // nullptr: the rule has no ruleId
    std::string PracticeCode;
    const char* Project;
    std::string Report;
    const char* Provider;
    const char* TargetKey;
    int Permission;
};

void AddRule(pugi::xml_node parent, const DemoRule& rule, const std::string& serviceUrl)
{
    AddElement(parent, "rule",
               {{"practiceCode", rule.PracticeCode},
                {"project", rule.Project},
                {"reportName", rule.Report},
                {"reportId", "6F1C2B7E-3D4A-4B5C-9E8F-0A1B2C3D4E5F"},
                {"provider", rule.Provider},
                {"friendlyFileName", rule.Report + ".csv"},
                {"fileName", rule.Report + ".csv"},
                {"preprocessor", "PreprocessorGetCSV.rePPCSV"},
                {"targetKey", rule.TargetKey},
                {"targetURL", serviceUrl},
                {"permission", std::to_string(rule.Permission)}});
    if (rule.Id)
        parent.last_child().prepend_attribute("ruleId").set_value(rule.Id);
}

// A rule of every finding: each permission (and one the client does not
// know), providers "K4", "R6" and a lower-case "k4", keys present and missing,
// a nested rule, one without a ruleId, a practice code longer than its field
// and an attribute of another component.
std::string RulesDocument(const std::string& serviceUrl)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("ReportEvents");
    const DemoRule rules[] = {
        {"0B5D6E7F-1A2B-4C3D-8E9F-101112131415", "P12345", "Diabetes audit", "HbA1c quarterly", "K4", "NDA2026", 2},
        {"1C6E7F80-2B3C-4D4E-9FA0-161718191A1B", "P12345", "Diabetes audit", "Foot checks", "K4", "NDA2026", 1},
        {"2D7F8091-3C4D-4E5F-A0B1-1C1D1E1F2021", "P12345", "Flu campaign", "Vaccinations", "K4", "FLU-REGION", 2},
        {"3E8091A2-4D5E-4F60-B1C2-22232425262A", "P12345", "Flu campaign", "Declined", "K4", "FLU-REGION", 0},
        {"4F91A2B3-5E6F-4071-C2D3-2B2C2D2E2F30", "P12345", "QOF", "Registers", "R6", "QOF-EXTRACT", 1},
        {"5A02B3C4-6F70-4182-D3E4-313233343536", "P12345", "QOF", "Prevalence", "k4", "QOF-LEGACY", 7},
        {"6B13C4D5-7081-4293-E4F5-37383939A3B3", "P12345", "QOF", "Achievement", "K4", "QOF-EXTRACT", 2},
        {nullptr, "P12345", "Research", "Cohort without id", "R6", "RESEARCH-HUB", 0},
        {"7C24D5E6-8192-43A4-F506-3C3D3E3F4041", "NORTHERN-VALLEY-HEALTH-PARTNERS", "Network", "Shared care", "K4",
         "NDA2026", 2},
    };
    for (const DemoRule& rule : rules)
        AddRule(root, rule, serviceUrl);
    root.child("rule").append_attribute("scheduleHint").set_value("monthly"); // another component's
    pugi::xml_node group = root.append_child("archive");
    AddRule(group,
            {"8D35E6F7-92A3-44B5-0617-42434445464A", "P12345", "Archive", "Retired extract", "K4", "OLD-TARGET", 1},
            serviceUrl);
    return XmlText(doc);
}

// One job of the queue: the assessment it is there to show decides its dates,
// its queued copy and its permission.
struct DemoJob {
    const char* Id;
    const char* Project;
    const char* Report;
    TDateTime Created;
    TDateTime LastSuccess;
    TDateTime Completed;
    bool QueuedCopy;
    bool Confirm;
    bool DeleteSource;
};

std::string DateText(TDateTime value)
{
    return value ? DateTimeToStr(value) : "";
}

std::vector<DemoJob> QueueJobs()
{
    const TDateTime now = platform::Now();
    constexpr TDateTime minute = 1.0 / 1440;
    return {
        {"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D", "Diabetes audit", "HbA1c quarterly", now - 20 * minute,
         now - 3 * minute, 0, true, false, true}, // progressing
        {"B2C3D4E5-F6A7-4B8C-9DAE-1F2A3B4C5D6E", "Diabetes audit", "Foot checks", now - 1, now - 0.1, 0, true, false,
         false}, // stalled
        {"C3D4E5F6-A7B8-4C9D-AEBF-2A3B4C5D6E7F", "Flu campaign", "Vaccinations", now - 4 * minute, 0, 0, true, false,
         true}, // just queued
        {"D4E5F6A7-B8C9-4DAE-BFC0-3B4C5D6E7F80", "Flu campaign", "Vaccinations", now - 3.5, 0, 0, true, false,
         false}, // never started
        {"E5F6A7B8-C9DA-4EBF-C0D1-4C5D6E7F8091", "Diabetes audit", "HbA1c quarterly", now - 2, now - 1.1, now - 1,
         false, false, true}, // completed
        {"F6A7B8C9-DAEB-4FC0-D1E2-5D6E7F8091A2", "Flu campaign", "Vaccinations", now - 1, now - 5 * minute, 0, false,
         false, false}, // queued copy missing
        {"0718293A-4B5C-4D6E-8F90-6E7F8091A2B3", "Diabetes audit", "Foot checks", now - 30 * minute, now - 2 * minute,
         0, true, true, false}, // waits for permission
    };
}

std::string SourceName(const DemoJob& job)
{
    return std::string(job.Report) + " " + std::string(job.Id).substr(0, 4) + ".csv";
}

void AddJob(pugi::xml_node root, const DemoJob& job, const fs::path& output)
{
    const std::string report = job.Report;
    AddElement(root, "job",
               {{"fileId", job.Id},
                {"created", DateText(job.Created)},
                {"lastSuccess", DateText(job.LastSuccess)},
                {"completed", DateText(job.Completed)},
                {"filePath", output.string()},
                {"fileName", SourceName(job)},
                {"friendlyFileName", report + ".csv"},
                {"startByte", job.LastSuccess ? "8192" : "0"},
                {"blockSize", "4096"},
                {"project", job.Project},
                {"reportName", report},
                {"targetKey", "NDA2026"},
                {"targetURL", DefaultServiceUrl},
                {"practiceCode", "P12345"},
                {"confirmBeforeUpload", job.Confirm ? "True" : "False"},
                {"deleteFileOnCompletion", job.DeleteSource ? "True" : "False"},
                {"notes", ""}});
}

// The index, its queued copies and the source files the jobs name; one job
// element carries no attributes at all.
std::string QueueIndex(const fs::path& queue, const fs::path& output)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("K4QueueIndex");
    for (const DemoJob& job : QueueJobs()) {
        AddJob(root, job, output);
        if (job.QueuedCopy)
            WriteText(queue / ("{" + std::string(job.Id) + "}"), "sealed queued copy\n");
        if (!job.Completed)
            WriteText(output / SourceName(job), "report output\n");
    }
    root.append_child("job");
    return XmlText(doc);
}

// The service token: a deployment secret that only its owner may read.
void WriteServiceToken(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    const std::u8string path = file.u8string();
    platform::WritePrivateFileAtomically(std::string(path.begin(), path.end()), [](const platform::ContentSink& sink) {
        sink("{5E0C7A3B-91D2-4F68-A4B7-C3D2E1F0A9B8}\n");
    });
}

// The stand-in for the Vellix event library: it records each call beside itself.
constexpr const char* ReportEventHandler = R"sh(#!/bin/sh
# Demo report-event handler: practice code, report id, output folder.
printf '%s practice=%s report=%s folder=%s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" "$2" "$3" \
    >> "$(dirname "$0")/report-events.log"
)sh";

void WriteSupportFolder(const fs::path& support)
{
    const fs::path handler = support / "report-event-handler";
    WriteText(handler, ReportEventHandler);
    fs::permissions(handler, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    WriteText(support / "K4Support.INI", std::string(SampleChecksFile) + "\r\n[ReportEventHandler]\r\nProgram=" +
                                             fs::absolute(handler).string() + "\r\n");
    WriteText(support / "TryMe.txt", "K4 dashboard test file\r\n");
}

// The latest output of each demo report, for Touch and Send latest.
void WriteReportOutputs(const fs::path& output)
{
    for (const char* report : {"HbA1c quarterly", "Foot checks", "Vaccinations", "Achievement", "Shared care"})
        WriteText(output / (std::string(report) + ".csv"), "NHSNumber,Value\r\n9434765919,52\r\n");
}

void WriteProgramFiles(const fs::path& pf, const fs::path& windows)
{
    const fs::path duvoro = pf / "DuvoroDuzo";
    const fs::path client = duvoro / "K4" / "Client";
    const fs::path vellix = duvoro / "Vellix";

    WriteExecutable(client / "K4Client.exe", "4.3.1.0");           // at the latest
    WriteExecutable(client / "K4Uploader.exe", "4.1.9.0");         // below the minimum
    WriteExecutable(vellix / "Vellix.exe", "7.2.0.0");             // between the two
    WriteExecutable(vellix / "VellixScheduler.exe", std::nullopt); // no version resource
    WriteText(client / "K4Security.dll", "security component");

    WriteText(duvoro / "K4Client.INI", "[Settings]\r\nBlockSize=4096\r\n");
    WriteText(vellix / "OvPremVellix.INI", "[DBType]\r\nName=Kestrel Clinical\r\n");
    WriteText(client / "Keys" / "NDA2026.pub", "demo public key\n");
    WriteText(client / "Keys" / "QOF-EXTRACT.pub", "demo public key\n");
    const std::string index = QueueIndex(client / "Queue", vellix / "Output");
    WriteText(client / "Queue" / "index.xml", index);
    WriteText(windows / "QTMStore" / "indexSnapshot.xml", index);
    WriteServiceToken(client / "service.token");

    // Log files of every kind, in both folders, and one hidden that must not show.
    WriteText(client / "K4Client.elf", "crash report\n");
    WriteText(client / "K4Client.csl", "structured log\n");
    WriteText(client / "upload.log", "upload log\n");
    WriteText(client / ".previous.log", "hidden\n");
    WriteText(vellix / "Vellix.csl", "structured log\n");
    WriteText(vellix / "scheduler.log", "scheduler log\n");

    WriteReportOutputs(vellix / "Output");
    WriteSupportFolder(pf / "DuvoroDuzo" / "Support");
}

void WriteWindows(const fs::path& windows, const std::string& serviceUrl)
{
    WriteText(windows / "QTMClient.INI", "[Practice1]\r\nPractice_Code=P12345\r\n");
    WriteText(windows / "OrvaneLogging.INI", LoggingSettings);
    const fs::path store = windows / "QTMStore";
    WriteText(store / "reportEvents.xml", RulesDocument(serviceUrl));
    WriteText(store / "reportEvents.lck", "");
    WriteText(store / "delta.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<delta />\n");
}

} // namespace

void CreateDemoInstallation(const std::string& folder, const std::string& serviceUrl)
{
    const fs::path root(folder);
    WriteProgramFiles(root / ProgramFilesDir, root / WindowsDir);
    WriteWindows(root / WindowsDir, serviceUrl);
    fs::create_directories(root / TempDir);
}

} // namespace k4::demo
