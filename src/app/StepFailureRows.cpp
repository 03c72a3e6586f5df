#include "app/StepFailureRows.h"

#include "checks/Requirements.h"
#include "framework/QTMLib.h"
#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Exceptions.h"

namespace k4 {

namespace {

constexpr const char* AndRefresh = ", then press Refresh";

// The advice names a folder when it can be read; the row must not fail too.
std::string FolderOr(std::string (*folder)(), const char* otherwise)
{
    try {
        return folder();
    } catch (...) {
        return otherwise;
    }
}

std::string Why(const StepFailure& failure)
{
    return failure.Message + " (" + failure.ErrorClass + ")";
}

void AddHealthCheckRow(DataSet& checks, const StepFailure& failure)
{
    AddCheckRow(checks, {.Group = "Check run",
                         .Name = "Installation checks",
                         .Path = {},
                         .ResultText = "Not finished: " + Why(failure),
                         .Action = std::string("Make the checks file and the folders it names readable for this user") +
                                   AndRefresh,
                         .ResultCode = rsProblem});
}

// The Events and Tasks rows: the file in the name's group, the cause as the
// name, the advice as the reason.
void AddRecordRow(DataSet& data, int project, int name, int text, int result, const char* file, const char* what,
                  const std::string& advice, const StepFailure& failure)
{
    data.Insert();
    data.SetField(project, std::string(file));
    data.SetField(name, std::string(what) + ": " + Why(failure));
    data.SetField(text, advice + AndRefresh + "\r\n");
    data.SetField(result, int32_t{rsProblem});
}

// Without the store nothing of the practice client can be read. also: more
// that must be readable; otherwise: a second way out.
std::string StoreAdvice(const std::string& file, const std::string& also, const char* otherwise)
{
    const std::string store = FolderOr(QTMStoreFolder, "(its folder cannot be read)");
    bool installed = true;
    try {
        installed = QTMStoreInstalled();
    } catch (...) {
        // the store's settings cannot be read: the advice to read them stands
    }
    if (!installed)
        return "Install the practice client: its store " + store + " does not exist";
    return "Make " + file + " in the practice client's store " + store + also + " readable for this user" + otherwise;
}

void AddEventsRow(DataSet& events, const StepFailure& failure)
{
    using namespace EventField;
    AddRecordRow(events, PROJECT, REPORTNAME, TEXT, RESULT, "reportEvents.xml",
                 "The report event rules cannot be checked",
                 StoreAdvice("reportEvents.xml", "", ", or restore it from a backup"), failure);
}

void AddTasksRow(DataSet& tasks, const StepFailure& failure)
{
    using namespace TaskField;
    AddRecordRow(tasks, PROJECT, REPORTNAME, TEXT, RESULT, "indexSnapshot.xml", "The upload queue cannot be read",
                 StoreAdvice("indexSnapshot.xml",
                             " and the queue folder " + FolderOr(K4QueueFolder, "(its folder cannot be read)"), ""),
                 failure);
}

void AddLoggingRow(DataSet& logging, const StepFailure& failure)
{
    logging.Insert();
    logging.SetField(LogField::Group, std::string("Check run"));
    logging.SetField(LogField::Name, "The log files cannot be listed: " + Why(failure));
    logging.SetField(LogField::Text,
                     std::string("Make the components' log folders readable for this user") + AndRefresh);
    logging.SetField(LogField::Result, int32_t{rsProblem});
}

} // namespace

StepFailure CaughtStepFailure(const void* sender, DataSetId dataSet)
{
    try {
        throw;
    } catch (const std::exception& e) {
        try {
            HandleException(sender, &e, LogLevel::Error);
        } catch (const std::exception&) {
            // a log that cannot be written must not hide the failure's row
        }
        return {dataSet, ExceptionClassName(e), e.what()};
    } catch (...) {
        return {dataSet, "Exception", "unknown error"};
    }
}

void AddStepFailureRow(TdataK4Support& data, const StepFailure& failure)
{
    switch (failure.DataSet) {
    case DataSetId::HealthCheck:
        return AddHealthCheckRow(data.cdsHealthCheck, failure);
    case DataSetId::Events:
        return AddEventsRow(data.cdsEvents, failure);
    case DataSetId::Tasks:
        return AddTasksRow(data.cdsTasks, failure);
    case DataSetId::Logging:
        return AddLoggingRow(data.cdsLogging, failure);
    }
}

void AddKeysNotCheckedRow(DataSet& cdsHealthCheck, const std::string& why)
{
    AddCheckRow(cdsHealthCheck, {.Group = "Keys",
                                 .Name = "Key files",
                                 .Path = {},
                                 .ResultText = "Not checked: " + why,
                                 .Action = "The Events page says why the report event rules cannot be read",
                                 .ResultCode = rsProblem});
}

} // namespace k4
