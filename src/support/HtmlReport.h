#pragma once
// report.html: the support report for people. One self-contained file (inline
// styles, no scripts, nothing fetched) that prints on A4: the practice and the
// machine, the counts in traffic-light colours, every Problem and Warning with
// its resolution, most severe first, then each page's full table. Every text
// from the installation is escaped.
#include "model/SystemFacts.h"
#include "model/dmK4Support.h"
#include "platform/FileContent.h"

#include <string>

namespace k4 {

// The rows of the four data sets by result, as the report counts them (a
// result of -1 is not counted).
struct ResultCounts {
    int Problems = 0;
    int Warnings = 0;
    int OK = 0;
};
ResultCounts CountResults(const TdataK4Support& data);

void WriteHtmlReport(const SystemFacts& facts, const TdataK4Support& data, const platform::ContentSink& sink);
// Replaces the file atomically; EInOutError when it cannot be written.
void WriteHtmlReport(const SystemFacts& facts, const TdataK4Support& data, const std::string& path);

} // namespace k4
