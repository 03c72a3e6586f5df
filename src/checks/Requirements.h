#pragma once
// The installation requirements of the checks file: executables in an
// acceptable version, files that must be present, processes that must run.
// Each is read into a record of its kind, evaluated and written as one row of
// cdsHealthCheck.
#include "model/DataSet.h"
#include "platform/Paths.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

struct ThcBinReq {
    std::string Group;
    std::string Name;
    std::string Path;
    std::string ResultText;
    std::string MinimumVersion;
    std::string LatestVersion;
    std::string Action;
    int8_t ResultCode = 0;
};

struct ThcFileReq {
    std::string Group;
    std::string Name;
    std::string Path;
    std::string ResultText;
    std::string Action;
    int8_t ResultCode = 0;
};

struct ThcProcessReq {
    std::string Group;
    std::string Name;
    std::string Search;
    std::string ResultText;
    std::string Action;
    int8_t ResultCode = 0;
};

// The running processes' executable names, taken at the first question and
// kept, so that one check run looks at the process table once.
class ProcessSnapshot {
public:
    // The process name's file name (after the last '\', '/' or ':'), without
    // regard to ASCII case, equals a running executable's name or, unless
    // exactNameOnly, begins it. An empty name matches nothing.
    bool IsRunning(std::string_view processName, bool exactNameOnly);

private:
    std::optional<std::vector<std::string>> names_; // upper case
};

// One snapshot for one question.
bool IsProcessRunning(std::string_view processName, bool exactNameOnly);

// The Path pattern with ProgramFiles as its one text argument, backslashes
// turned into the native separator. A pattern asking for more, or for a
// number, raises EConvertError.
std::string ExpandPath(std::string_view pattern);

// Plain text order, byte by byte from the left; a prefix is the smaller and
// digits are not read as numbers. <0, 0, >0.
int CompareVersionText(std::string_view a, std::string_view b);

// An executable that is there but cannot be opened gives "Cannot read the
// version: <why>", a Warning, or a Problem where a minimum version is set.
void EvaluateBinary(ThcBinReq& req);
void EvaluateFile(ThcFileReq& req);
// The same with the paths of one check run: each folder listed at most once.
void EvaluateBinary(ThcBinReq& req, platform::PathResolver& paths);
void EvaluateFile(ThcFileReq& req, platform::PathResolver& paths);
void EvaluateProcess(ThcProcessReq& req, ProcessSnapshot& processes);

// Adds a row to cdsHealthCheck; LoggingLevel stays null. Also used for key rows.
void AddCheckRow(DataSet& cdsHealthCheck, const ThcFileReq& req);

// Reads the checks file once and adds one row per requirement, in section
// order (so the data set holds them last section first). showCaption gets the
// caption before any row is added, so an error in a later section leaves the
// caption shown along with the rows added before it. A file there that
// cannot be read (held open by another program, no access) is a failed row
// of group "Checks file" naming it and the system's reason.
void LoadRequirements(const std::string& checksFile, DataSet& cdsHealthCheck,
                      const std::function<void(const std::string&)>& showCaption);
// The same, returning the caption.
std::string LoadRequirements(const std::string& checksFile, DataSet& cdsHealthCheck);

} // namespace k4
