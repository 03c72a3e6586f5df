#include "framework/QTXLogging.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogFile.h"
#include "framework/QTXStructuredLog.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/Environment.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <mutex>

namespace k4 {

namespace {

constexpr std::string_view LoggingSection = "Logging";

platform::IniFile SettingsFile()
{
    return platform::IniFile(LoggingSettingsPath());
}

std::mutex& TextLogPathMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& TextLogPathOverride()
{
    static std::string path;
    return path;
}

void WriteTextLogEntry(std::string_view text, LogLevel level)
{
    const std::string path = platform::ResolvePath(TextLogPath()).string();
    RotateLogFile(path);
    const std::string line =
        Format("%s,%s,%s\r\n", {DateTimeToStr(platform::Now()), LevelName(static_cast<int>(level)), text});
    AppendLogLine(path, line);
}

} // namespace

int LevelToSettingNumber(int level)
{
    switch (static_cast<LogLevel>(level)) {
    case LogLevel::Debug:
        return 4;
    case LogLevel::Info:
        return 3;
    case LogLevel::Warning:
        return 2;
    case LogLevel::Error:
        return 1;
    }
    throw EQTXUnexpectedState();
}

int SettingNumberToLevel(int32_t number)
{
    // The level is a byte in the settings' own world: 4 - number wraps there.
    return static_cast<int8_t>(static_cast<uint8_t>(4u - static_cast<uint32_t>(number)));
}

std::string LevelName(int level)
{
    switch (static_cast<LogLevel>(level)) {
    case LogLevel::Debug:
        return "Debug";
    case LogLevel::Info:
        return "Info";
    case LogLevel::Warning:
        return "Warning";
    case LogLevel::Error:
        return "Error";
    }
    throw EQTXUnexpectedState();
}

int StructuredMessageType(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return 8;
    case LogLevel::Info:
        return 0;
    case LogLevel::Warning:
        return 1;
    case LogLevel::Error:
        return 2;
    }
    AssertionFailed("Reached unexpected location in code", __FILE__, __LINE__);
}

std::string LoggingSettingsPath()
{
    return FormatPath("%s\\%s", {platform::GetEnv("windir"), "OrvaneLogging.INI"});
}

int ReadLoggingLevel()
{
    return SettingNumberToLevel(SettingsFile().ReadInteger(LoggingSection, "Level", 3));
}

void WriteLoggingLevel(int level)
{
    const int number = LevelToSettingNumber(level);
    SettingsFile().WriteInteger(LoggingSection, "Level", number);
}

bool ReadAppSpecificLogging()
{
    return SettingsFile().ReadInteger(LoggingSection, "AppSpecificLogging", 0) == 1;
}

void WriteAppSpecificLogging(bool on)
{
    SettingsFile().WriteInteger(LoggingSection, "AppSpecificLogging", on ? 1 : 0);
}

int ReadComponentLoggingLevel(std::string_view component)
{
    return ReadComponentLoggingLevel(SettingsFile(), component);
}

int ReadComponentLoggingLevel(const platform::IniFile& settings, std::string_view component)
{
    // Read as text so that an absent or unreadable level can be told from any number.
    const auto number = platform::TryStrToInt(settings.ReadString(component, "Level", ""));
    return number ? SettingNumberToLevel(*number) : -1;
}

platform::IniFile ReadLoggingSettingsFile()
{
    return SettingsFile();
}

void WriteComponentLoggingLevel(std::string_view component, int level)
{
    if (level == -1) {
        SettingsFile().EraseSection(component);
        return;
    }
    const int number = LevelToSettingNumber(level);
    SettingsFile().WriteInteger(component, "Level", number);
}

bool StructuredLoggingInstalled()
{
    static const bool installed = [] {
        try {
            return StructuredServiceInstalled();
        } catch (...) {
            return false;
        }
    }();
    return installed;
}

void Log(std::string_view text, LogLevel level)
{
    StructuredMessageType(level); // an unknown level fails here, below the threshold too
    if (level >= LogThreshold)
        LogPastThreshold(text, level);
}

void LogPastThreshold(std::string_view text, LogLevel level)
{
    const int messageType = StructuredMessageType(level);
    if (StructuredLoggingInstalled())
        SendStructuredEntry(ProcessStructuredLogger(), messageType, text);
    else
        WriteTextLogEntry(text, level);
}

void LogFmt(std::string_view format, const std::vector<FormatArg>& args, LogLevel level)
{
    Log(Format(format, args), level);
}

std::string TextLogPath()
{
    {
        std::lock_guard lock(TextLogPathMutex());
        if (!TextLogPathOverride().empty())
            return TextLogPathOverride();
    }
    return platform::ChangeFileExt(platform::ProgramPath(), ".log");
}

void SetTextLogPath(std::string path)
{
    std::lock_guard lock(TextLogPathMutex());
    TextLogPathOverride() = std::move(path);
}

} // namespace k4
