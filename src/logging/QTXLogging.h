#pragma once
// The machine-wide logging settings file (%windir%\OrvaneLogging.INI) and the
// system's own log output.
#include "platform/Format.h"

#include <string>
#include <string_view>
#include <vector>

namespace k4 {

enum class TLogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Level to the number the settings file stores (Debug 4 ... Error 1);
// EQTXUnexpectedState for any other value.
int LevelToSettingNumber(int level);
// 4 - number on the low 8 bits, read as signed 8 bit (5 gives -1, 0 gives 4).
int SettingNumberToLevel(int32_t number);
// "Debug", "Info", "Warning", "Error"; EQTXUnexpectedState otherwise.
std::string LevelName(int level);

std::string LoggingSettingsPath();
int ReadLoggingLevel();
void WriteLoggingLevel(int level);
bool ReadAppSpecificLogging();
void WriteAppSpecificLogging(bool on);
int ReadComponentLoggingLevel(std::string_view component); // -1 when none
void WriteComponentLoggingLevel(std::string_view component, int level); // -1 erases

constexpr TLogLevel LogThreshold = TLogLevel::Error;

void Log(std::string_view text, TLogLevel level);
void LogFmt(std::string_view format, const std::vector<FormatArg>& args, TLogLevel level);

// The text log file: the executable's path with ".log"; tests point it elsewhere.
std::string TextLogPath();
void SetTextLogPath(std::string path); // empty restores the default

// Moves a file above 1 MiB to path + ".old", under the process-wide lock.
void RotateLogFile(const std::string& path);

} // namespace k4
