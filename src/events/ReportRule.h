#pragma once
// One report event rule as the rules document holds it: where a report's
// output goes and whether it may be sent.
#include <cstdint>
#include <string>

namespace k4 {

struct TReportRule {
    std::string ruleId; // braced
    std::string practiceCode;
    std::string project;
    std::string reportId; // braced
    std::string reportName;
    std::string provider;
    std::string friendlyFileName;
    std::string fileName;
    std::string preprocessor;
    std::string targetKey;
    std::string targetURL;
    uint8_t permission = 0; // 0 never send, 1 check before sending, 2 always send
};

} // namespace k4
