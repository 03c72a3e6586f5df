#pragma once
// The Vellix event library's report-event handler. Its stand-in is a program
// named in the checks file, run with the three texts as its arguments.
#include <memory>
#include <string>

namespace k4 {

class IReportEventHandler {
public:
    virtual ~IReportEventHandler() = default;
    // Runs the events of one report run; raises EOleSysError when the handler
    // fails.
    virtual void TriggerReportEvents(const std::string& practiceCode, const std::string& reportId,
                                     const std::string& folder) = 0;
};

class CoReportEventHandler {
public:
    // The handler named by Program in section ReportEventHandler of the checks
    // file, allowed TimeoutSeconds (default 60) per call. EOleSysError "Report
    // event handler not installed" when no program is set.
    static std::unique_ptr<IReportEventHandler> Create(const std::string& checksFile);
};

} // namespace k4
