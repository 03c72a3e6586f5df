#pragma once
// The data module: the four result data sets, each the data source its views
// and the detail windows bind to.
#include "model/DataSet.h"

namespace k4 {

// Field positions. The names and their order are part of the support report's
// format; each data set's field definitions carry the names.
namespace HealthCheckField {
enum : int { TestGroup, TestName, TestResultText, TestResult, Resolution, LoggingLevel };
}
namespace EventField {
enum : int {
    RULEID,
    PRACTICECODE,
    PROJECT,
    REPORTID,
    PROVIDER,
    FRIENDLYFILENAME,
    FILENAME,
    PREPROCESSOR,
    TARGETKEY,
    TARGETURL,
    PERMISSION,
    TEXT,
    RESULT,
    REPORTNAME
};
}
namespace TaskField {
enum : int {
    PROVIDER,
    FILEID,
    CREATED,
    LASTSUCCESS,
    COMPLETED,
    FILEPATH,
    FILENAME,
    FRIENDLYFILENAME,
    STARTBYTE,
    BLOCKSIZE,
    PROJECT,
    REPORTNAME,
    TARGETKEY,
    TARGETURL,
    PRACTICECODE,
    CONFIRMBEFOREUPLOAD,
    DELETEFILEONCOMPLETION,
    NOTES,
    TEXT,
    RESULT
};
}
namespace LogField {
enum : int { Group, Name, Text, Result };
}

// Result scale of every result field.
enum ResultCode : int { rsUnspecified = -1, rsOK = 0, rsWarning = 1, rsProblem = 2 };

class TdataK4Support {
public:
    TdataK4Support();
    DataSet cdsHealthCheck;
    DataSet cdsEvents;
    DataSet cdsTasks;
    DataSet cdsLogging;
};

// Recomputes a worst-result-per-group index from a data set: every group maps
// to the largest result among its rows, any other key to -1. Leaves the data
// set on its last row.
class TVariantIndex;
void UpdateGroupResults(DataSet& data, std::string_view groupField, std::string_view resultField, TVariantIndex& index);
// The group's worst result from such an index; rsUnspecified for no group.
int GroupResult(TVariantIndex& index, std::string_view group);

} // namespace k4
