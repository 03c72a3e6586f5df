#include "logging/LogFiles.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"
#include "model/dmK4Support.h"
#include "platform/Desktop.h"
#include "platform/Environment.h"
#include "platform/FolderSearch.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <array>
#include <cerrno>
#include <map>
#include <system_error>

namespace k4 {

namespace {

struct LogFolder {
    const char* Folder; // pattern over ProgramFiles
    const char* Pattern;
    const char* Group;
    int Result;
};

// A crash report is a problem anywhere; a structured log is expected from the
// reporting product but not from the K4 client; a plain log is worth a look.
constexpr std::array<LogFolder, 6> LogFolders{{
    {"%s\\DuvoroDuzo\\K4\\Client", "*.elf", "Eureka Log", 2},
    {"%s\\DuvoroDuzo\\K4\\Client", "*.csl", "CodeSite", 1},
    {"%s\\DuvoroDuzo\\K4\\Client", "*.log", "Other", 1},
    {"%s\\DuvoroDuzo\\Vellix", "*.elf", "Eureka Log", 2},
    {"%s\\DuvoroDuzo\\Vellix", "*.csl", "CodeSite", 0},
    {"%s\\DuvoroDuzo\\Vellix", "*.log", "Other", 1},
}};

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

} // namespace

void FillLogFiles(DataSet& cdsLogging, TVariantIndex& logGroupResults)
{
    cdsLogging.EmptyDataSet();
    const std::string programFiles = platform::GetEnv("ProgramFiles");
    // Each folder is listed once for all of its patterns, and every match is
    // counted before the first row, so that the rows' store is made once.
    std::map<std::string, platform::FolderListing> listings;
    std::vector<std::pair<std::string, std::vector<std::string_view>>> found;
    std::size_t rows = 0;
    for (const LogFolder& row : LogFolders) {
        std::string folder = FormatPath(row.Folder, {programFiles});
        const auto& listing = listings.try_emplace(folder, folder).first->second;
        found.emplace_back(std::move(folder), listing.Matches(row.Pattern));
        rows += found.back().second.size();
    }
    cdsLogging.Reserve(static_cast<int>(rows));
    for (std::size_t i = 0; i < LogFolders.size(); ++i)
        AddLogRows(cdsLogging, found[i].first, found[i].second, LogFolders[i].Group, LogFolders[i].Result);
    UpdateGroupResults(cdsLogging, "Group", "Result", logGroupResults);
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
    const std::string path = CurrentLogFilePath(cdsLogging);
    if (path.empty())
        return false;
    if (!prompt.Confirm(Format("%s is an application log file.\r\nIt may contain data to help "
                               "diagnose faults.\r\nDo you wish to delete it?",
                               {path})))
        return false;
    const bool deleted = platform::DeleteFile(path);
    const std::string reason = deleted ? "" : std::generic_category().message(errno);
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
    const std::string path = CurrentLogFilePath(cdsLogging);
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
