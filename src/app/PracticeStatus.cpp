#include "app/PracticeStatus.h"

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
    return platform::TIniFile(path).ReadString(section, key, "");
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

TStatusPane StatusPane(const std::string& value, std::string_view hint)
{
    if (value.empty())
        return {"Unknown", true, std::string(hint)};
    return {value, false, ""};
}

void ShowPracticeStatus(TDashboard& dashboard, ICheckRunView& view)
{
    dashboard.FPracticeCode = ReadSetting(PracticeSettingsPath(), "Practice1", "Practice_Code");
    dashboard.FClinicalSystem = ReadSetting(ClinicalSettingsPath(), "DBType", "Name");
    view.ShowPracticeStatus(StatusPane(dashboard.FPracticeCode, "Check QTMClient.INI"),
                            StatusPane(dashboard.FClinicalSystem, "Check OvPremVellix.INI"));
}

void ShowSystemInfo(TDashboard& dashboard, ICheckRunView& view)
{
    dashboard.FUserName = platform::GetEnv("USERNAME");
    dashboard.FComputerName = platform::GetEnv("COMPUTERNAME");
    dashboard.FOperatingSystem = platform::GetEnv("OS");
    view.ShowSystemInfo(dashboard.FUserName, dashboard.FComputerName, dashboard.FOperatingSystem);
}

} // namespace k4
