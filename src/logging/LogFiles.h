#pragma once
// The Logging page without its window: the log files the components leave in
// their folders, and the settings operations behind the page's controls.
#include "framework/Prompt.h"
#include "framework/QTXCollections.h"
#include "model/DataSet.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k4 {

// Empties cdsLogging, lists the log files of every known folder and recomputes
// the worst result per group. A folder that is there but cannot be listed is a
// Warning row of the group "Unlisted folder": Name says which and why, Text is
// the folder.
void FillLogFiles(DataSet& cdsLogging, TVariantIndex& logGroupResults);

// What a row's name and light do not say: why its light is as it is, and the
// file's size and date as the folder holds it now (or why they cannot be
// read), as label and text.
std::vector<std::pair<std::string, std::string>> LogFileFacts(const DataSet& cdsLogging, int row);

// The whole path of the current row's file (Text is cut to 255 characters);
// empty when there is no row. EQTXException when its file name is not the
// row's Name, so that no other file than the one shown is acted on.
std::string CurrentLogFilePath(const DataSet& cdsLogging);

// Asks before deleting the current row's file; on Yes deletes it and lists
// the files again. True when the user said Yes. A file that cannot be deleted
// stays listed, its row current, and EInOutError says why (the error report
// logs and shows it). An unlisted folder's row has no file: EQTXException.
bool DeleteCurrentLogFile(DataSet& cdsLogging, TVariantIndex& logGroupResults, IPrompt& prompt);

// Opens the current row's file (an unlisted folder's row: the folder) with
// the desktop's program, not waited for.
void EditCurrentLogFile(const DataSet& cdsLogging);

struct LoggingSettings {
    int Level;
    bool AppSpecific;
};
LoggingSettings ReadLoggingSettings();

// Posts the chosen level to the current requirement row, then writes that
// row's level for its component; -1 erases the component's section. A refused
// write puts the row back to the level the file holds, and raises.
void SetComponentLevelOfCurrentRow(DataSet& cdsHealthCheck, int level);

} // namespace k4
