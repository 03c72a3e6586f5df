#include "app/KeyFileChecks.h"

#include "checks/Requirements.h"
#include "events/EventsFill.h"
#include "events/ReportEventConfiguration.h"
#include "framework/QTXXmlUtils.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <unordered_set>

namespace k4 {

namespace {

ThcFileReq KeyRequirement(std::string_view targetKey, KeyFileLookup& keys)
{
    ThcFileReq req;
    req.Group = "Keys";
    req.Name = Format("%s.pub", {targetKey});
    req.Action = "Install key using repository installer";
    if (keys.Exists(targetKey)) {
        req.Path = keys.Find(targetKey);
        req.ResultText = "Present";
        req.ResultCode = 0;
        req.Action.clear();
    } else {
        req.ResultText = "Missing";
        req.ResultCode = 2;
    }
    return req;
}

} // namespace

void CheckKeyFiles(DataSet& cdsHealthCheck)
{
    // The Events page says why the rules cannot be read; the run goes on to it.
    TReportRuleList rules;
    bool read = false;
    ReadRulesOrShow(
        [&] {
            ReadAllRules(rules);
            read = true;
        },
        [](const Exception&) {});
    if (read)
        CheckKeyFiles(cdsHealthCheck, rules);
}

void CheckKeyFiles(DataSet& cdsHealthCheck, const TReportRuleList& rules)
{
    KeyFileLookup keys;
    // Keys compare as a TVariantIndex compares them (trimmed, case-sensitive);
    // a hash set, because that index sorts itself anew at every lookup after an
    // addition, which makes many distinct keys quadratic.
    std::unordered_set<std::string> seen;
    for (int i = 0; i < rules.Count(); ++i) {
        const std::string& targetKey = rules[i].targetKey;
        if (!seen.insert(platform::Trim(targetKey)).second)
            continue;
        AddCheckRow(cdsHealthCheck, KeyRequirement(targetKey, keys));
    }
}

} // namespace k4
