#include "events/EventsFill.h"

#include "events/ReportEventConfiguration.h"
#include "framework/QTMLib.h"
#include "framework/QTXXmlUtils.h"
#include "model/K4ClientConfiguration.h"
#include "model/dmK4Support.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace k4 {

namespace {

void ApplyPermission(EventAssessment& assessment, uint8_t permission)
{
    switch (permission) {
    case 0:
        assessment.AddFinding(rsProblem, "Event not permitted");
        break;
    case 1:
        assessment.AddFinding(rsWarning, "Event requires explicit permission");
        break;
    case 2:
        assessment.AddFinding(rsOK, "");
        break;
    default: // not a permission the client knows: nothing to say about it
        break;
    }
}

void AddEventRow(DataSet& cdsEvents, const TReportRule& rule, const EventAssessment& assessment)
{
    cdsEvents.Insert();
    cdsEvents.SetField(EventField::RULEID, rule.ruleId);
    cdsEvents.SetField(EventField::PRACTICECODE, rule.practiceCode);
    cdsEvents.SetField(EventField::PROJECT, rule.project);
    cdsEvents.SetField(EventField::REPORTNAME, rule.reportName);
    cdsEvents.SetField(EventField::REPORTID, rule.reportId);
    cdsEvents.SetField(EventField::PROVIDER, rule.provider);
    cdsEvents.SetField(EventField::FRIENDLYFILENAME, rule.friendlyFileName);
    cdsEvents.SetField(EventField::FILENAME, rule.fileName);
    cdsEvents.SetField(EventField::PREPROCESSOR, rule.preprocessor);
    cdsEvents.SetField(EventField::TARGETKEY, rule.targetKey);
    cdsEvents.SetField(EventField::TARGETURL, rule.targetURL);
    cdsEvents.SetField(EventField::PERMISSION, int32_t{rule.permission});
    cdsEvents.SetField(EventField::TEXT, assessment.Text);
    cdsEvents.SetField(EventField::RESULT, int32_t{assessment.Result});
}

} // namespace

void FillUnreadableRules(DataSet& cdsEvents, const Exception& error)
{
    // A file error's message names the file and the system's reason.
    const bool damaged = dynamic_cast<const EXmlParseError*>(&error) != nullptr;
    cdsEvents.EmptyDataSet();
    cdsEvents.Insert();
    cdsEvents.SetField(EventField::PROJECT, std::string(damaged ? "reportEvents.xml" : "QTMStore"));
    cdsEvents.SetField(EventField::REPORTNAME, error.Message());
    cdsEvents.SetField(EventField::TEXT,
                       (damaged ? "Repair reportEvents.xml in the practice client's store " + QTMStoreFolder() +
                                      ", or restore it from a backup"
                                : "Close the program that holds this file of the practice client's store open, "
                                  "then refresh") +
                           std::string("\r\n"));
    cdsEvents.SetField(EventField::RESULT, int32_t{rsProblem});
}

void EventAssessment::AddFinding(int severity, std::string_view text)
{
    // the line that sets the light leads, so that the grid's reason shows it
    const bool worse = severity > Result;
    if (worse)
        Result = severity;
    if (!text.empty())
        Text.insert(worse ? 0 : Text.size(), std::string(text) + "\r\n");
}

EventAssessment AssessRule(const TReportRule& rule, KeyFileLookup& keys)
{
    EventAssessment assessment;
    ApplyPermission(assessment, rule.permission);
    if (rule.provider == "K4" && !keys.Exists(rule.targetKey))
        assessment.AddFinding(rsProblem, Format("key %s missing", {rule.targetKey}));
    return assessment;
}

void FillEvents(DataSet& cdsEvents)
{
    cdsEvents.EmptyDataSet();
    TReportRuleList rules;
    bool read = false;
    ReadRulesOrShow(
        [&] {
            ReadAllRules(rules);
            read = true;
        },
        [&](const Exception& e) { FillUnreadableRules(cdsEvents, e); });
    if (read)
        FillEvents(cdsEvents, rules);
}

void FillEvents(DataSet& cdsEvents, const TReportRuleList& rules)
{
    cdsEvents.EmptyDataSet();
    KeyFileLookup keys;
    cdsEvents.Reserve(rules.Count());
    for (int i = 0; i < rules.Count(); ++i) {
        const TReportRule& rule = rules[i];
        // Assessed first, so that a failing key lookup adds no half-filled row.
        const EventAssessment assessment = AssessRule(rule, keys);
        AddEventRow(cdsEvents, rule, assessment);
    }
}

} // namespace k4
