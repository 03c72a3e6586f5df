#include "events/ReportEventHandler.h"

#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/ProgramRun.h"

namespace k4 {

namespace {

const char NotInstalled[] = "Report event handler not installed";

class ProgramHandler : public IReportEventHandler {
public:
    ProgramHandler(std::string program, int timeoutSeconds)
        : program_(std::move(program)), timeoutMs_(timeoutSeconds * 1000)
    {
    }

    void TriggerReportEvents(const std::string& practiceCode, const std::string& reportId,
                             const std::string& folder) override
    {
        std::optional<int> code;
        try {
            code = platform::RunProgramAndWait(program_, {practiceCode, reportId, folder}, timeoutMs_);
        } catch (const EFOpenError& e) {
            throw EOleSysError(std::string(NotInstalled) + ": " + e.Message());
        }
        if (!code)
            throw EOleSysError("The report event handler did not finish within " + std::to_string(timeoutMs_ / 1000) +
                               " seconds");
        if (*code != 0)
            throw EOleSysError("The report event handler failed with exit code " + std::to_string(*code));
    }

private:
    std::string program_;
    int timeoutMs_;
};

} // namespace

std::unique_ptr<IReportEventHandler> CoReportEventHandler::Create(const std::string& checksFile)
{
    platform::IniFile ini(checksFile);
    const std::string program = ini.ReadString("ReportEventHandler", "Program", "");
    if (program.empty())
        throw EOleSysError(NotInstalled);
    const int timeout = ini.ReadInteger("ReportEventHandler", "TimeoutSeconds", 60);
    return std::make_unique<ProgramHandler>(program, timeout > 0 ? timeout : 60);
}

} // namespace k4
