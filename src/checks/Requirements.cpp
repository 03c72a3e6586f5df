#include "checks/Requirements.h"

#include "framework/QTXLogging.h"
#include "platform/Convert.h"
#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/ReadableFile.h"
#include "platform/VersionResource.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace k4 {

namespace {

const char* const DefaultCaption = "Orvane Application Dashboard";

// The search name as the process table is compared: the file name alone, in
// upper case. '/' separates too, as the names here may come from POSIX paths.
std::string ProcessKey(std::string_view processName)
{
    const auto cut = processName.find_last_of("\\/:");
    if (cut != std::string_view::npos)
        processName.remove_prefix(cut + 1);
    return platform::UpperCaseAscii(processName);
}

// A passed check needs no action; a failed one keeps its Action as the advice.
template <class Req>
void Pass(Req& req, std::string_view text)
{
    req.ResultText = text;
    req.ResultCode = 0;
    req.Action.clear();
}

template <class Req>
void Fail(Req& req, std::string_view text, int8_t code)
{
    req.ResultText = text;
    req.ResultCode = code;
}

template <class Req>
void AddRow(DataSet& cds, const Req& req)
{
    cds.Insert();
    cds.SetField("TestGroup", req.Group);
    cds.SetField("TestName", req.Name);
    cds.SetField("TestResultText", req.ResultText);
    cds.SetField("TestResult", int32_t{req.ResultCode});
    cds.SetField("Resolution", req.Action);
}

void AddBinary(const platform::IniFile& ini, const std::string& section, const std::string& name,
               const platform::IniFile& loggingSettings, platform::PathResolver& paths, DataSet& cds)
{
    ThcBinReq req;
    req.Group = ini.ReadString(section, "Group", "Component");
    req.Name = name;
    req.Path = ini.ReadString(section, "Path", "");
    req.MinimumVersion = ini.ReadString(section, "MinimumVersion", "");
    req.LatestVersion = ini.ReadString(section, "LatestVersion", "");
    req.Action = ini.ReadString(section, "Action", "");
    EvaluateBinary(req, paths);
    AddRow(cds, req);
    cds.SetField("LoggingLevel", int32_t{ReadComponentLoggingLevel(loggingSettings, req.Name)});
}

void AddFile(const platform::IniFile& ini, const std::string& section, const std::string& name,
             platform::PathResolver& paths, DataSet& cds)
{
    ThcFileReq req;
    req.Group = ini.ReadString(section, "Group", "");
    req.Name = name;
    req.Path = ini.ReadString(section, "Path", "");
    req.Action = ini.ReadString(section, "Action", "");
    EvaluateFile(req, paths);
    AddRow(cds, req);
}

void AddProcess(const platform::IniFile& ini, const std::string& section, const std::string& name,
                ProcessSnapshot& processes, DataSet& cds)
{
    ThcProcessReq req;
    req.Group = ini.ReadString(section, "Group", "Process");
    req.Name = name;
    req.Search = ini.ReadString(section, "Search", "");
    req.Action = ini.ReadString(section, "Action", "");
    EvaluateProcess(req, processes);
    AddRow(cds, req);
}

void AddUnreadableChecksFileRow(const std::string& checksFile, const std::string& problem, DataSet& cds)
{
    ThcFileReq req;
    req.Group = "Checks file";
    req.Name = checksFile;
    req.Action = "Close the program that holds the file open, or give this account read access to it, then check "
                 "again.";
    Fail(req, problem, 2);
    AddRow(cds, req);
}

} // namespace

bool ProcessSnapshot::IsRunning(std::string_view processName, bool exactNameOnly)
{
    const std::string key = ProcessKey(processName);
    if (key.empty())
        return false;
    if (!names_) {
        names_ = platform::ProcessSnapshot();
        for (std::string& name : *names_)
            name = platform::UpperCaseAscii(name);
    }
    const auto matches = std::count_if(names_->begin(), names_->end(), [&](const std::string& name) {
        return exactNameOnly ? name == key : name.starts_with(key);
    });
    return matches > 0;
}

bool IsProcessRunning(std::string_view processName, bool exactNameOnly)
{
    ProcessSnapshot processes;
    return processes.IsRunning(processName, exactNameOnly);
}

std::string ExpandPath(std::string_view pattern)
{
    return FormatPath(pattern, {platform::GetEnv("ProgramFiles")});
}

int CompareVersionText(std::string_view a, std::string_view b)
{
    // char_traits<char> compares as unsigned char, like the character codes.
    return a.compare(b);
}

void EvaluateBinary(ThcBinReq& req)
{
    platform::PathResolver paths;
    EvaluateBinary(req, paths);
}

void EvaluateBinary(ThcBinReq& req, platform::PathResolver& paths)
{
    // Resolved and opened once for the existence test and the version; only a
    // file that cannot be opened is asked for its status: missing, or there
    // but unreadable. A path that ends in a separator names a folder, though
    // on Windows the file's status would find the file before it.
    const std::filesystem::path onDisk = paths.Resolve(ExpandPath(req.Path));
    const bool namesFile = onDisk.has_filename();
    std::string reason;
    const std::optional<platform::ReadableFile> file =
        namesFile ? platform::ReadableFile::OpenOnDisk(onDisk, reason) : std::nullopt;
    std::error_code ec;
    if (!file && (!namesFile || !std::filesystem::is_regular_file(onDisk, ec))) {
        Fail(req, "Missing", 2);
        return;
    }
    if (!file) {
        // Its version is unknown, not absent: it cannot pass, and fails a minimum.
        Fail(req, "Cannot read the version: " + platform::LowerCaseFirst(reason), req.MinimumVersion.empty() ? 1 : 2);
        return;
    }
    const std::string version = platform::ReadFileVersionOf(*file).value_or("Value Not Available");
    if (CompareVersionText(version, req.MinimumVersion) < 0)
        Fail(req, Format("%s  [upgrade to %s]", {version, req.LatestVersion}), 2);
    else if (CompareVersionText(version, req.LatestVersion) < 0)
        Fail(req, Format("%s  [%s available]", {version, req.LatestVersion}), 1);
    else
        Pass(req, version);
}

void EvaluateFile(ThcFileReq& req)
{
    platform::PathResolver paths;
    EvaluateFile(req, paths);
}

void EvaluateFile(ThcFileReq& req, platform::PathResolver& paths)
{
    if (paths.FileExists(ExpandPath(req.Path)))
        Pass(req, "Present");
    else
        Fail(req, "Missing", 2);
}

void EvaluateProcess(ThcProcessReq& req, ProcessSnapshot& processes)
{
    if (processes.IsRunning(req.Search, false))
        Pass(req, "Running");
    else
        Fail(req, "Not running", 2);
}

void AddCheckRow(DataSet& cdsHealthCheck, const ThcFileReq& req)
{
    AddRow(cdsHealthCheck, req);
}

void LoadRequirements(const std::string& checksFile, DataSet& cdsHealthCheck,
                      const std::function<void(const std::string&)>& showCaption)
{
    const platform::IniFile ini(checksFile);
    showCaption(ini.ReadString("Application", "Caption", DefaultCaption));
    // A run without the file's requirements must not look like a shorter, healthy one.
    if (!ini.ReadProblem().empty())
        AddUnreadableChecksFileRow(checksFile, ini.ReadProblem(), cdsHealthCheck);
    ProcessSnapshot processes;
    platform::PathResolver paths;
    // Read once for every component row: the file may be large.
    const platform::IniFile loggingSettings = ReadLoggingSettingsFile();
    for (int n = 1;; ++n) {
        const std::string section = platform::IntToStr(n);
        const std::string name = ini.ReadString(section, "Name", "");
        if (name.empty())
            break;
        try {
            switch (ini.ReadInteger(section, "Type", 0)) {
            case 1:
                AddBinary(ini, section, name, loggingSettings, paths, cdsHealthCheck);
                break;
            case 2:
                AddFile(ini, section, name, paths, cdsHealthCheck);
                break;
            case 3:
                AddProcess(ini, section, name, processes, cdsHealthCheck);
                break;
            default: // not a kind of requirement: no row
                break;
            }
        } catch (const EConvertError& e) {
            // Only a Path pattern fails to convert; say where it is written.
            throw EConvertError(Format("%s (Path of section [%s] of %s)", {e.Message(), section, checksFile}));
        }
    }
}

std::string LoadRequirements(const std::string& checksFile, DataSet& cdsHealthCheck)
{
    std::string caption;
    LoadRequirements(checksFile, cdsHealthCheck, [&](const std::string& text) { caption = text; });
    return caption;
}

} // namespace k4
