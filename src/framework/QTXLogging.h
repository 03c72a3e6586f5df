#pragma once
// The machine-wide logging settings file (%windir%\OrvaneLogging.INI) and the
// system's own log output.
#include "platform/Format.h"
#include "platform/IniFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Level to the number the settings file stores (Debug 4 ... Error 1);
// EQTXUnexpectedState for any other value.
int LevelToSettingNumber(int level);
// 4 - number on the low 8 bits, read as signed 8 bit (5 gives -1, 0 gives 4).
int SettingNumberToLevel(int32_t number);
// "Debug", "Info", "Warning", "Error"; EQTXUnexpectedState otherwise.
std::string LevelName(int level);
// The structured logger's message type of a level (Debug 8, Info 0, Warning 1,
// Error 2); any other value fails the assertion "Reached unexpected location in code".
int StructuredMessageType(LogLevel level);

std::string LoggingSettingsPath();
int ReadLoggingLevel();
void WriteLoggingLevel(int level);
bool ReadAppSpecificLogging();
void WriteAppSpecificLogging(bool on);
int ReadComponentLoggingLevel(std::string_view component); // -1 when none
// The same from the settings file read once, for a run over many components.
int ReadComponentLoggingLevel(const platform::IniFile& settings, std::string_view component);
platform::IniFile ReadLoggingSettingsFile();
void WriteComponentLoggingLevel(std::string_view component, int level); // -1 erases

constexpr LogLevel LogThreshold = LogLevel::Error;

void Log(std::string_view text, LogLevel level);
// The same whatever the threshold: what the window told the user (its
// notices) is kept, so that a support call can go back over it.
void LogPastThreshold(std::string_view text, LogLevel level);
void LogFmt(std::string_view format, const std::vector<FormatArg>& args, LogLevel level);

// The text log file: the executable's path with ".log"; tests point it elsewhere.
std::string TextLogPath();
void SetTextLogPath(std::string path); // empty restores the default

// Whether the structured logger is installed; asked once per process, at the
// first entry at or above the threshold. An error while asking means no.
bool StructuredLoggingInstalled();

// Moves a file above 1 MiB to path + ".old" (replacing an earlier one), under
// the process-wide lock.
void RotateLogFile(const std::string& path);
// The same; switchDestination(false) runs before the move and
// switchDestination(true) after it, also when the move fails.
void RotateLogFile(const std::string& path, const std::function<void(bool)>& switchDestination);

} // namespace k4
