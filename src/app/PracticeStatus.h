#pragma once
// Which practice and clinical system the dashboard is looking at, and on whose
// machine: the first two steps of the check run.
#include "app/Dashboard.h"

#include <string>
#include <string_view>

namespace k4 {

std::string PracticeSettingsPath(); // QTMClient.INI in the Windows folder
std::string ClinicalSettingsPath(); // OvPremVellix.INI of the reporting product

// The value in the window text colour, or a red "Unknown" with the hint.
TStatusPane StatusPane(const std::string& value, std::string_view hint);

// Sets FPracticeCode and FClinicalSystem and shows both panes.
void ShowPracticeStatus(TDashboard& dashboard, ICheckRunView& view);
// Sets FUserName, FComputerName and FOperatingSystem and shows them.
void ShowSystemInfo(TDashboard& dashboard, ICheckRunView& view);

} // namespace k4
