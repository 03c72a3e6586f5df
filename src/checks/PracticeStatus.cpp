/*
 * Fills SystemFacts from two INI files, whose folders come from the WinDir and ProgramFiles
 * environment variables, and from the USERNAME, COMPUTERNAME and OS variables. The pane functions
 * then turn a stored value into caption text for the status panes. ReadPracticeStatus must run
 * before PracticeCodePane or ClinicalSystemPane can show anything but "Unknown".
 */
#include "checks/PracticeStatus.h"

#include "platform/Environment.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace k4 {

namespace {

// A missing file reads as empty, like a missing key.
std::string ReadSetting(const std::string& path, std::string_view section, std::string_view key)
{
    if (!platform::FileExists(path))
        return {};
    return platform::IniFile(path).ReadString(section, key, "");
}

} // namespace

std::string PracticeSettingsPath()
{
    return FormatPath("%s\\QTMClient.INI", {platform::GetEnv("WinDir")});
}

std::string ClinicalSettingsPath()
{
    return FormatPath("%s\\DuvoroDuzo\\Vellix\\OvPremVellix.INI", {platform::GetEnv("ProgramFiles")});
}

PaneText PaneTextOf(const std::string& value, std::string_view hint)
{
    // A missing file, a missing key and an empty value all arrive here as an empty string, so all
    // three give the red "Unknown" with its hint.
    if (value.empty())
        return {"Unknown", true, std::string(hint)};
    return {value, false, ""};
}

void ReadPracticeStatus(SystemFacts& facts)
{
    facts.FPracticeCode = ReadSetting(PracticeSettingsPath(), "Practice1", "Practice_Code");
    facts.FClinicalSystem = ReadSetting(ClinicalSettingsPath(), "DBType", "Name");
}

PaneText PracticeCodePane(const SystemFacts& facts)
{
    return PaneTextOf(facts.FPracticeCode, "Check QTMClient.INI");
}

PaneText ClinicalSystemPane(const SystemFacts& facts)
{
    return PaneTextOf(facts.FClinicalSystem, "Check OvPremVellix.INI");
}

void ReadSystemInfo(SystemFacts& facts)
{
    facts.FUserName = platform::GetEnv("USERNAME");
    facts.FComputerName = platform::GetEnv("COMPUTERNAME");
    facts.FOperatingSystem = platform::GetEnv("OS");
}

} // namespace k4
