#include "Practice.h"

#include "PeBuilder.h"
#include "platform/DateTime.h"

#include <pugixml.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;
namespace fs = std::filesystem;

namespace k4::bench {

void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

int RunningProcesses()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc"))
        count += std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])) ? 1 : 0;
    return count;
}

ProcessCrowd::ProcessCrowd(int total)
{
    char sleep[] = "/bin/sleep", seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    for (int i = RunningProcesses(); i < total; ++i) {
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) == 0)
            pids_.push_back(pid);
    }
}

ProcessCrowd::~ProcessCrowd()
{
    for (pid_t pid : pids_)
        kill(pid, SIGKILL);
    for (pid_t pid : pids_)
        waitpid(pid, nullptr, 0);
}

namespace {

fs::path MadeFolder(const std::string& name)
{
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

} // namespace

PracticeFolder::PracticeFolder(const std::string& name) : PracticeLayout(MadeFolder(name))
{
    Use();
}

PracticeFolder::~PracticeFolder()
{
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
}

void PracticeLayout::Use() const
{
    setenv("ProgramFiles", ProgramFiles().c_str(), 1);
    setenv("WinDir", WinDir().c_str(), 1);
}

void WriteRequirements(const PracticeLayout& practice, int executables, int files, int processes)
{
    // In the client folder beside its log files, as installations keep them:
    // each missing file is looked for among many thousand names.
    const fs::path client = practice.ClientFolder();
    const std::string clientPattern = "%s\\DuvoroDuzo\\K4\\Client\\";
    std::string ini = "[Application]\nCaption=Bench\n";
    int n = 0;
    for (int i = 0; i < executables; ++i) {
        const std::string name = "App" + std::to_string(i) + ".exe";
        k4::pe::PeOptions options;
        options.fileVersion = "5." + std::to_string(i % 7) + ".0.0";
        const auto image = k4::pe::BuildPe(options);
        WriteFile(client / name, std::string(image.begin(), image.end()));
        ini += "[" + std::to_string(++n) + "]\nName=App" + std::to_string(i) +
               "\nType=1\nGroup=Components\nPath=" + clientPattern + name +
               "\nMinimumVersion=5.2.0.0\nLatestVersion=5.5.0.0\n";
    }
    for (int i = 0; i < files; ++i) {
        if (i % 2 == 0)
            WriteFile(client / ("file" + std::to_string(i) + ".dat"), "x");
        ini += "[" + std::to_string(++n) + "]\nName=File" + std::to_string(i) + "\nType=2\nPath=" + clientPattern +
               "file" + std::to_string(i) + ".dat\n";
    }
    for (int i = 0; i < processes; ++i)
        ini += "[" + std::to_string(++n) + "]\nName=Process" + std::to_string(i) +
               "\nType=3\nSearch=" + (i % 2 ? "sleep" : "NotRunning" + std::to_string(i)) + "\n";
    WriteFile(practice.ChecksFile(), ini);
    WriteFile(practice.WinDir() / "OrvaneLogging.INI", "[Logging]\nLevel=3\n[App3]\nLevel=4\n");
}

void WriteLogFiles(const PracticeLayout& practice, int count)
{
    const fs::path client = practice.ClientFolder();
    const fs::path vellix = practice.ReportingFolder();
    const char* kinds[] = {".elf", ".csl", ".log"};
    for (int i = 0; i < count; ++i)
        WriteFile((i % 2 ? client : vellix) / ("component" + std::to_string(i) + kinds[i % 3]), "x");
}

std::string RulesDocument(int rules, int keys)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("ReportEvents");
    for (int i = 0; i < rules; ++i) {
        pugi::xml_node rule = root.append_child("rule");
        const std::string n = std::to_string(i);
        const auto set = [&rule](const char* name, const std::string& value) {
            rule.append_attribute(name).set_value(value.c_str());
        };
        set("ruleId", "6F9619FF-8B86-D011-B42D-" + std::string(12 - n.size(), '0') + n);
        set("practiceCode", "P" + std::to_string(10000 + i % 7));
        set("project", "Project " + std::to_string(i % 40));
        set("reportName", "Report " + n);
        set("reportId", "0B5D6E7F-1A2B-4C3D-8E9F-" + std::string(12 - n.size(), '0') + n);
        set("provider", i % 5 == 4 ? "R6" : "K4");
        set("friendlyFileName", "report" + n + ".csv");
        set("fileName", "out" + n + ".csv");
        set("preprocessor", "PreprocessorGetCSV.rePPCSV");
        set("targetKey", "TARGET" + std::to_string(i % keys));
        set("targetURL", "https://k4.example.org/upload/" + std::to_string(i % keys));
        set("permission", std::to_string(i % 3));
    }
    std::ostringstream text;
    doc.save(text);
    return text.str();
}

void WriteRules(const PracticeLayout& practice, int rules, int keys)
{
    const fs::path keysFolder = practice.ClientFolder() / "Keys";
    fs::create_directories(keysFolder);
    for (int key = 0; key < keys; key += 2)
        WriteFile(keysFolder / ("TARGET" + std::to_string(key) + ".pub"), "key");
    WriteFile(practice.StoreFolder() / "reportEvents.xml", RulesDocument(rules, keys));
}

namespace {

std::string FileId(int i)
{
    char id[40];
    std::snprintf(id, sizeof id, "%08X-1A2B-4C3D-8E9F-%012X", i, i * 7919);
    return id;
}

} // namespace

std::vector<std::string> DateTexts(int jobs)
{
    std::vector<std::string> texts;
    const k4::TDateTime base = k4::EncodeDateTime(2026, 12, 1, 8, 0, 0);
    for (int i = 0; i < jobs; ++i)
        for (int d = 0; d < 3; ++d)
            texts.push_back(k4::DateTimeToStr(base + i / 1440.0 + d / 24.0 + 1 / 86400.0));
    return texts;
}

void WriteQueue(const PracticeLayout& practice, int jobs)
{
    const fs::path queue = practice.ClientFolder() / "Queue";
    fs::create_directories(queue);
    const std::vector<std::string> dates = DateTexts(jobs);
    std::string index = R"(<?xml version="1.0" encoding="utf-8"?><K4QueueIndex>)";
    for (int i = 0; i < jobs; ++i) {
        const std::string id = FileId(i);
        index += "<job fileId=\"" + id + "\" created=\"" + dates[3 * i] + "\" lastSuccess=\"" + dates[3 * i + 1] +
                 "\" completed=\"" + (i % 4 == 0 ? dates[3 * i + 2] : "") +
                 "\" filePath=\"C:\\Vellix\\Output\\\" fileName=\"report" + std::to_string(i) +
                 ".csv\" friendlyFileName=\"Report " + std::to_string(i % 300) +
                 ".csv\" startByte=\"8192\" blockSize=\"4096\" project=\"Project " + std::to_string(i % 40) +
                 "\" reportName=\"Report " + std::to_string(i % 300) +
                 "\" targetKey=\"NDA2026\" targetURL=\"https://k4.example.org/upload\" practiceCode=\"P" +
                 std::to_string(10000 + i % 8) + "\" confirmBeforeUpload=\"" + (i % 10 ? "False" : "True") +
                 "\" deleteFileOnCompletion=\"True\" notes=\"\"/>";
        if (i % 2 == 0)
            WriteFile(queue / ("{" + id + "}"), "sealed");
    }
    index += "</K4QueueIndex>";
    WriteFile(practice.StoreFolder() / "indexSnapshot.xml", index);
}

} // namespace k4::bench
