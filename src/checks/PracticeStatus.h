#pragma once
// Which practice and clinical system the dashboard is looking at, and on whose
// machine: the first two steps of the check run.
#include "model/SystemFacts.h"

#include <string>
#include <string_view>

namespace k4 {

struct PaneText {
    std::string Caption;
    bool Red = false; // red font; otherwise the window text colour
    std::string Hint;
};

std::string PracticeSettingsPath(); // QTMClient.INI in the Windows folder
std::string ClinicalSettingsPath(); // OvPremVellix.INI of the reporting product

// The value in the window text colour, or a red "Unknown" with the hint.
PaneText PaneTextOf(const std::string& value, std::string_view hint);

// Sets FPracticeCode and FClinicalSystem.
void ReadPracticeStatus(SystemFacts& facts);
PaneText PracticeCodePane(const SystemFacts& facts);
PaneText ClinicalSystemPane(const SystemFacts& facts);

// Sets FUserName, FComputerName and FOperatingSystem.
void ReadSystemInfo(SystemFacts& facts);

} // namespace k4
