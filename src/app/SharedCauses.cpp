#include "app/SharedCauses.h"

#include "platform/Format.h"

#include <map>

namespace k4 {

namespace {

// The first line of a reason: the finding that set the row's light.
std::string LeadingCause(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

} // namespace

std::vector<SharedCause> MissingKeyCauses(const TdataK4Support& data)
{
    using namespace HealthCheckField;
    const DataSet& checks = data.cdsHealthCheck;
    std::map<std::string, std::size_t> byCause;
    std::vector<SharedCause> causes;
    for (int row = 0; row < checks.RecordCount(); ++row) {
        const std::string name = checks.UncutText(row, TestName);
        if (checks.UncutText(row, TestGroup) != "Keys" || checks.Integer(row, TestResult) != rsProblem ||
            checks.UncutText(row, TestResultText) != "Missing" || !name.ends_with(".pub"))
            continue;
        const std::string cause = Format("key %s missing", {name.substr(0, name.size() - 4)});
        if (byCause.try_emplace(cause, causes.size()).second)
            causes.push_back({row, {}});
    }
    const DataSet& events = data.cdsEvents;
    for (int row = 0; row < events.RecordCount(); ++row) {
        if (events.Integer(row, EventField::RESULT) != rsProblem)
            continue;
        const auto found = byCause.find(LeadingCause(events.UncutText(row, EventField::TEXT)));
        if (found != byCause.end())
            causes[found->second].EventRows.push_back(row);
    }
    std::erase_if(causes, [](const SharedCause& cause) { return cause.EventRows.empty(); });
    return causes;
}

} // namespace k4
