#pragma once
// Which practice and clinical system the dashboard looked at, and on whose
// machine: set by the check run, written into the support report.
#include <string>

namespace k4 {

struct SystemFacts {
    std::string FPracticeCode;
    std::string FClinicalSystem;
    std::string FUserName;
    std::string FComputerName;
    std::string FOperatingSystem;
};

} // namespace k4
