#include "logging/LogFiles.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"
#include "model/dmK4Support.h"
#include "platform/Desktop.h"
#include "platform/Environment.h"
#include "platform/FolderSearch.h"
#include "platform/Convert.h"
#include "platform/Format.h"
#include "platform/CollectedFile.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace k4 {

namespace {

struct LogFolder {
    const char* Folder; // pattern over ProgramFiles
    const char* Pattern;
    const char* Group;
    int Result;
    const char* Reason; // why a file here has that result
};

constexpr const char* CrashReport = "A crash report: a program stopped with an error";
constexpr const char* PlainLog = "A log file: worth a look for errors";

// A crash report is a problem anywhere; a structured log is expected from the
// reporting product but not from the K4 client; a plain log is worth a look.
// The group of the rows of folders that could not be listed.
constexpr std::string_view UnlistedFolderGroup = "Unlisted folder";

constexpr std::array<LogFolder, 6> LogFolders{{
    {"%s\\DuvoroDuzo\\K4\\Client", "*.elf", "Eureka Log", 2, CrashReport},
    {"%s\\DuvoroDuzo\\K4\\Client", "*.csl", "CodeSite", 1,
     "A CodeSite log in the K4 client's folder, which the client writes only while it is being traced"},
    {"%s\\DuvoroDuzo\\K4\\Client", "*.log", "Other", 1, PlainLog},
    {"%s\\DuvoroDuzo\\Vellix", "*.elf", "Eureka Log", 2, CrashReport},
    {"%s\\DuvoroDuzo\\Vellix", "*.csl", "CodeSite", 0, "The reporting product's CodeSite log, as expected"},
    {"%s\\DuvoroDuzo\\Vellix", "*.log", "Other", 1, PlainLog},
}};

// "1,234,567 bytes"
std::string ByteCount(int64_t bytes)
{
    std::string digits = std::to_string(bytes);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + (bytes == 1 ? " byte" : " bytes");
}

// A practice may keep tens of thousands of logs: fields by position, and each
// text made once in its final size (the path joined directly rather than
// through a format per row), then moved into its field.
void AddLogRows(DataSet& cdsLogging, const std::string& folder, const std::vector<std::string_view>& files,
                const std::string& group, int result)
{
    const std::string prefix = folder + platform::NativeSeparator();
    for (const std::string_view file : files) {
        std::string path;
        path.reserve(prefix.size() + file.size());
        path.append(prefix).append(file);
        cdsLogging.Insert();
        cdsLogging.SetField(LogField::Group, group);
        cdsLogging.SetField(LogField::Text, std::move(path));
        cdsLogging.SetField(LogField::Name, std::string(file));
        cdsLogging.SetField(LogField::Result, int32_t{result});
    }
}

// A folder the user may not list could hold any log: its row says so, so
// that an empty list never stands for one that could not be read.
void AddUnlistedFolderRow(DataSet& cdsLogging, const std::string& folder, const std::string& reason)
{
    cdsLogging.Insert();
    cdsLogging.SetField(LogField::Group, std::string(UnlistedFolderGroup));
    cdsLogging.SetField(LogField::Text, folder);
    cdsLogging.SetField(LogField::Name, "Cannot list the folder " + folder + ": " + platform::LowerCaseFirst(reason));
    cdsLogging.SetField(LogField::Result, int32_t{rsWarning});
}

bool IsUnlistedFolderRow(const DataSet& cdsLogging)
{
    return cdsLogging.AsString(LogField::Group) == UnlistedFolderGroup;
}

} // namespace

void FillLogFiles(DataSet& cdsLogging, TVariantIndex& logGroupResults)
{
    cdsLogging.EmptyDataSet();
    const std::string programFiles = platform::GetEnv("ProgramFiles");
    // Each folder is listed once for all of its patterns, and every match is
    // counted before the first row, so that the rows' store is made once.
    std::map<std::string, platform::FolderListing> listings;
    std::vector<std::pair<std::string, std::vector<std::string_view>>> found;
    std::vector<std::pair<std::string, std::string>> unlisted; // folder, why
    std::size_t rows = 0;
    for (const LogFolder& row : LogFolders) {
        std::string folder = FormatPath(row.Folder, {programFiles});
        const auto [listing, first] = listings.try_emplace(folder, folder);
        if (first && !listing->second.Failure().empty())
            unlisted.emplace_back(folder, listing->second.Failure());
        found.emplace_back(std::move(folder), listing->second.Matches(row.Pattern));
        rows += found.back().second.size();
    }
    cdsLogging.Reserve(static_cast<int>(rows + unlisted.size()));
    for (std::size_t i = 0; i < LogFolders.size(); ++i)
        AddLogRows(cdsLogging, found[i].first, found[i].second, LogFolders[i].Group, LogFolders[i].Result);
    for (const auto& [folder, reason] : unlisted)
        AddUnlistedFolderRow(cdsLogging, folder, reason);
    UpdateGroupResults(cdsLogging, "Group", "Result", logGroupResults);
}

std::vector<std::pair<std::string, std::string>> LogFileFacts(const DataSet& cdsLogging, int row)
{
    const std::string group = cdsLogging.UncutText(row, LogField::Group);
    const int result = cdsLogging.Integer(row, LogField::Result);
    const auto folder = std::find_if(LogFolders.begin(), LogFolders.end(),
                                     [&](const LogFolder& f) { return group == f.Group && result == f.Result; });
    if (folder == LogFolders.end())
        return {}; // not a log file's row
    std::vector<std::pair<std::string, std::string>> facts{{"Reason", folder->Reason}};
    const std::string path = cdsLogging.UncutText(row, LogField::Text);
    const std::filesystem::path whole(platform::ResolvePath(path));
    try {
        // not through a link: the preview reads only what the folder holds
        if (const auto file = platform::CollectedFile::Open(whole.parent_path().string(), whole.filename().string())) {
            facts.emplace_back("Size", ByteCount(file->Size()));
            facts.emplace_back("Modified", DateTimeToStr(platform::LocalDateTimeOf(file->ModifiedUnixTime())));
        } else {
            facts.emplace_back("Size", "the file is no longer there (press Refresh)");
        }
    } catch (const std::exception& e) {
        facts.emplace_back("Size", std::string("cannot be read: ") + e.what());
    }
    return facts;
}

std::string CurrentLogFilePath(const DataSet& cdsLogging)
{
    const int row = cdsLogging.CurrentRow();
    if (row < 0)
        return {};
    // Text is cut to its size; the file is the one the whole path names, and
    // it must be the one whose name the row shows.
    std::string path = cdsLogging.UncutText(row, cdsLogging.FieldIndex("Text"));
    if (platform::ExtractFileName(path) != cdsLogging.UncutText(row, cdsLogging.FieldIndex("Name")))
        throw EQTXException("The log file row does not name the file it shows: " + path);
    return path;
}

bool DeleteCurrentLogFile(DataSet& cdsLogging, TVariantIndex& logGroupResults, IPrompt& prompt)
{
    if (cdsLogging.CurrentRow() >= 0 && IsUnlistedFolderRow(cdsLogging))
        throw EQTXException("There is no log file on this row to delete: " + cdsLogging.AsString(LogField::Name));
    const std::string path = CurrentLogFilePath(cdsLogging);
    if (path.empty())
        return false;
    if (!prompt.Confirm(Format("%s is an application log file.\r\nIt may contain data to help "
                               "diagnose faults.\r\nDo you wish to delete it?",
                               {path})))
        return false;
    std::string reason;
    const bool deleted = platform::DeleteFile(path, reason);
    FillLogFiles(cdsLogging, logGroupResults);
    if (!deleted) {
        // The file stays listed; its row is the current one when the user is told why.
        const int name = cdsLogging.FieldIndex("Text");
        for (int row = 0; row < cdsLogging.RecordCount(); ++row)
            if (cdsLogging.UncutText(row, name) == path)
                cdsLogging.SetCurrentRow(row);
        throw EInOutError(Format("Cannot delete file \"%s\". %s", {path, reason}));
    }
    prompt.Notify("Log file deleted: " + path);
    return true;
}

void EditCurrentLogFile(const DataSet& cdsLogging)
{
    // On an unlisted folder's row, the folder: the desktop may offer to gain access to it.
    const bool folderRow = cdsLogging.CurrentRow() >= 0 && IsUnlistedFolderRow(cdsLogging);
    const std::string path =
        folderRow ? cdsLogging.UncutText(cdsLogging.CurrentRow(), LogField::Text) : CurrentLogFilePath(cdsLogging);
    if (!path.empty())
        platform::Desktop().Open(path);
}

LoggingSettings ReadLoggingSettings()
{
    return {ReadLoggingLevel(), ReadAppSpecificLogging()};
}

void SetComponentLevelOfCurrentRow(DataSet& cdsHealthCheck, int level)
{
    cdsHealthCheck.SetField("LoggingLevel", int32_t{level});
    const int32_t posted = cdsHealthCheck.AsInteger("LoggingLevel");
    const std::string component = cdsHealthCheck.AsString("TestName");
    try {
        WriteComponentLoggingLevel(component, posted);
    } catch (...) {
        // The row shows what the file holds, not a level that was refused.
        cdsHealthCheck.SetField("LoggingLevel", int32_t{ReadComponentLoggingLevel(component)});
        throw;
    }
}

} // namespace k4
