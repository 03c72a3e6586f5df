#pragma once
// The Events page's rows: one row of cdsEvents per report event rule, with
// what keeps the rule from working at this practice.
#include "events/ReportRule.h"
#include "framework/QTXCollections.h"
#include "framework/QTXXmlUtils.h"
#include "model/DataSet.h"
#include "platform/Exceptions.h"

#include <string>

namespace k4 {

class KeyFileLookup;

// A row's findings: the worst severity, and one line per finding text, each
// ended by CR LF; the first line is the first finding of the worst severity.
struct EventAssessment {
    int Result = 0;
    std::string Text;
    void AddFinding(int severity, std::string_view text);
};

// The permission finding, then the key finding for provider "K4" (exactly).
// Errors of the key lookup other than a missing key file pass on.
EventAssessment AssessRule(const TReportRule& rule, KeyFileLookup& keys);

// Empties cdsEvents and adds one row per rule of the rules document. A rules
// document that cannot be read, or a file of the store that another program
// holds open, gives one Problem row saying why; any other error while reading
// the rules ends it before any row is added.
void FillEvents(DataSet& cdsEvents);
// The same from rules already read (the check run reads them once).
void FillEvents(DataSet& cdsEvents, const TOwnerList<TReportRule>& rules);
// The page's one row when the rules cannot be read: a Problem that says why
// and what to do, so that the Events box shows it too. error is one that
// ReadRulesOrShow hands on.
void FillUnreadableRules(DataSet& cdsEvents, const Exception& error);

// Runs read; the errors that the Events page shows as its row instead (a rules
// document that cannot be read, EXmlParseError; a file of the store that
// cannot be read or written, EFOpenError or EInOutError) go to show.
template <class Read, class Show>
void ReadRulesOrShow(Read read, Show show)
{
    try {
        read();
    } catch (const EXmlParseError& e) {
        show(e);
    } catch (const EFOpenError& e) {
        show(e);
    } catch (const EInOutError& e) {
        show(e);
    }
}

} // namespace k4
