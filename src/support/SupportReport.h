#pragma once
// The support report: report.xml with the system facts and every row of the
// four result data sets as the last check run left them.
#include "model/SystemFacts.h"
#include "model/dmK4Support.h"
#include "platform/FileContent.h"

#include <string>

namespace k4 {

// The folder K4 in the temporary folder (Temp; the system's temporary folder
// when Temp is not set), created (one level, for its user only) when missing.
// Raises EInOutError naming the folder when it cannot be created, or when it
// is a link, belongs to another user or others may write to it (a shared
// temporary folder).
std::string CollectionFolder();

// Hands the report to the sink piece by piece.
void WriteSupportReport(const SystemFacts& facts, TdataK4Support& data, const platform::ContentSink& sink);
// Writes the report to the path, replacing any earlier file atomically,
// readable by its owner only. No data set's current row moves.
void WriteSupportReport(const SystemFacts& facts, TdataK4Support& data, const std::string& path);
// Writes report.xml into the collection folder, replacing the entry of that
// name (a link there is replaced, not followed); returns its path.
std::string WriteSupportReport(const SystemFacts& facts, TdataK4Support& data);

// Writes report.xml and report.html into the collection folder; returns
// report.html's path, for the caller to open with the desktop's program.
std::string WriteSupportReportFiles(const SystemFacts& facts, TdataK4Support& data);

} // namespace k4
