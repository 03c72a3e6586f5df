/*
 * Carries out the Events page row buttons. EventRowButtonClicked checks that the current row is a
 * rule, then dispatches to one action. Each action reads the full field texts of cdsEvents'
 * current row through Field and asks the user through prompt_, returning at any refusal. Only then
 * does it change something: it opens a web address, redates an output file, triggers report
 * events, uploads through the supplied function while the host shows busy, or deletes a rule from
 * the configuration and the data set.
 */
#include "events/EventActions.h"

#include "events/ReportEventConfiguration.h"
#include "events/ReportEventHandler.h"
#include "framework/QTXExceptions.h"
#include "model/K4ClientConfiguration.h"
#include "model/dmK4Support.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Desktop.h"
#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <cmath>

namespace k4 {

namespace {

// The dummy file that Send test uploads from tryMeFolder_, under this same name.
const char TryMeName[] = "TryMe.txt";

// Where the reporting product writes its reports' output.
std::string VellixOutputFolder()
{
    return FormatPath("%s\\DuvoroDuzo\\Vellix\\Output", {platform::GetEnv("ProgramFiles")});
}

// A rule's address opens in a browser only; a path or another scheme could
// start a program.
bool IsWebAddress(const std::string& text)
{
    const std::string lower = platform::LowerCaseAscii(text);
    return (lower.starts_with("http://") || lower.starts_with("https://")) &&
           text.find_first_of(" \t\r\n") == std::string::npos;
}

bool IsPlainFileName(const std::string& name)
{
    // Separators and ':' are refused, and so are "." and "..", which name the folder itself or its
    // parent. For example "..\\x" and "C:x" are rejected, while "report.csv" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// The present time as a packed date and time holds it: whole, even seconds.
TDateTime NowInTwoSeconds()
{
    constexpr double TwoSecondsPerDay = 86400.0 / 2;
    // Now() counts days, so the product counts two-second units since the epoch, and floor drops
    // the odd second: 10:00:03 becomes 10:00:02. The 1e-7 keeps a time that lies exactly on a unit
    // from falling one unit short through rounding.
    return std::floor(platform::Now() * TwoSecondsPerDay + 1e-7) / TwoSecondsPerDay;
}

class Busy {
public:
    // The busy state is set on construction and cleared on destruction, so it is cleared even when
    // the upload throws; copying is deleted so that each set has exactly one clear.
    explicit Busy(IEventActionsHost& host) : host_(host) { host_.SetBusy(true); }
    ~Busy() { host_.SetBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    IEventActionsHost& host_;
};

} // namespace

EventActions::EventActions(DataSet& events, IPrompt& prompt, IEventActionsHost& host, UploadFunction upload,
                           std::string checksFile, std::string tryMeFolder)
    : events_(events), prompt_(prompt), host_(host), upload_(std::move(upload)), checksFile_(std::move(checksFile)),
      tryMeFolder_(std::move(tryMeFolder))
{
}

bool EventActions::ButtonsOffered(const DataSet& events, int row)
{
    // The range test comes first, so UncutText is never asked for a row that does not exist, such
    // as -1 on an empty data set.
    return row >= 0 && row < events.RecordCount() && !events.UncutText(row, EventField::RULEID).empty();
}

void EventActions::EventRowButtonClicked(int button)
{
    // The range from Edit to Delete covers all seven buttons; any other index skips the check and
    // reaches the default case.
    if (button >= EventEditButton && button <= EventDeleteButton && !ButtonsOffered(events_, events_.CurrentRow())) {
        prompt_.Notify("This row is not a report event rule: there is nothing to act on");
        return;
    }
    switch (button) {
    case EventEditButton:
        return host_.ShowEventDetails();
    case EventBrowseButton:
        return Browse();
    case EventTouchButton:
        return TouchOutputFile();
    case EventTriggerButton:
        return TriggerEvent();
    case EventSendTestButton:
        return SendTest();
    case EventSendLatestButton:
        return SendLatest();
    case EventDeleteButton:
        return Delete();
    default:
        return;
    }
}

std::optional<std::string> EventActions::AskOutputFolder()
{
    std::optional<std::string> folder = prompt_.PickFolder("Select Vellix output folder", VellixOutputFolder());
    // Trailing separators are stripped but one character is kept, so "D:\\Out\\" becomes
    // "D:\\Out", and "/" stays "/".
    while (folder && folder->size() > 1 && (folder->back() == '/' || folder->back() == '\\'))
        folder->pop_back();
    return folder;
}

// The full text of the current row's field: the row shows cut texts, but the
// actions must reach the rule, file and target the row stands for.
std::string EventActions::Field(int field) const
{
    return events_.UncutText(events_.CurrentRow(), field);
}

// The output file: the folder joined with the rule's file name, which must be
// a plain name so that a rule cannot point the action at another file.
std::string EventActions::OutputFile(const std::string& folder) const
{
    const std::string name = Field(EventField::FILENAME);
    // The throw ends the action and reaches the caller's error report.
    if (!IsPlainFileName(name))
        throw EQTXException("The rule's file name is not a plain file name: " + name);
    return FormatPath("%s\\%s", {folder, name});
}

void EventActions::Browse()
{
    const std::string url = Field(EventField::TARGETURL);
    if (!IsWebAddress(url)) {
        prompt_.Inform("Only web addresses (http, https) are opened; this is not one:\r\n\r\n" + url);
        return;
    }
    platform::Desktop().Open(url);
}

// Cancelling the folder ends the action: there is no file to touch.
void EventActions::TouchOutputFile()
{
    const std::string practiceCode = Field(EventField::PRACTICECODE);
    const std::string reportName = Field(EventField::REPORTNAME);
    const std::optional<std::string> folder = AskOutputFolder();
    if (!folder)
        return;
    // The file name is checked before the confirmation, so a rule with a bad name raises its error
    // before any question is asked.
    const std::string file = OutputFile(*folder);
    if (!prompt_.Confirm(Format("Update file created time\r\n\r\nReportname:       %s\r\nPractice code:    %s\r\n\r\n"
                                "Do you wish to update the file created time?",
                                {reportName, practiceCode})))
        return;
    // Existence is checked only after the user confirms, just before the file is changed.
    if (!platform::FileExists(file)) {
        prompt_.Notify("Vellix output file " + file + " not found: nothing was dated");
        return;
    }
    // The same value is written to the file and shown in the notice, so the two agree.
    const TDateTime now = NowInTwoSeconds();
    try {
        platform::SetFileModified(file, now);
    } catch (const EInOutError& e) {
        // A file that cannot be written is left alone; the user learns why.
        prompt_.Notify("Vellix output file " + file + " was not dated: " + e.Message());
        return;
    }
    prompt_.Notify("Vellix output file " + file + " now dated " + FormatDateTime("hh:nn:ss", now));
}

// The folder is chosen before the confirmation, so that the confirmation can
// say which folder goes to the event library; none chosen leaves the folder
// empty, which the library takes as its own default.
void EventActions::TriggerEvent()
{
    const std::string reportId = Field(EventField::REPORTID);
    const std::string practiceCode = Field(EventField::PRACTICECODE);
    const std::string folder = AskOutputFolder().value_or("");
    const std::string folderText = folder.empty() ? "(none chosen: the event library's default)" : folder;
    if (!prompt_.Confirm(Format("Simulate Vellix report run\r\n\r\nReportname:       %s\r\nPractice code:    %s\r\n"
                                "Output folder:    %s\r\n\r\nDo you wish to trigger associated events?",
                                {Field(EventField::REPORTNAME), practiceCode, folderText})))
        return;
    // A handler is created for each trigger, from the checks file given at construction.
    CoReportEventHandler::Create(checksFile_)->TriggerReportEvents(practiceCode, reportId, folder);
    prompt_.Notify(Format("Report event triggered for %s: %s, output folder %s",
                          {practiceCode, Field(EventField::REPORTNAME), folderText}));
}

bool EventActions::TargetKeyMissing()
{
    const std::string key = Field(EventField::TARGETKEY);
    // This runs before any folder or confirmation question, so a missing key stops the send at
    // once.
    if (KeyFileLookup().Exists(key))
        return false;
    prompt_.Inform(Format("Cannot send to this rule's target: key %s missing\r\n\r\nKey file:         %s\r\n\r\n"
                          "Put the target's public key file in the Keys folder, then try again.",
                          {key, FormatPath("%s\\%s.pub", {K4KeysFolder(), key})}));
    return true;
}

void EventActions::SendTest()
{
    if (TargetKeyMissing())
        return;
    OfferUpload("Dummy file upload requested", "Dummy file not found", FormatPath("%s\\%s", {tryMeFolder_, TryMeName}),
                TryMeName);
}

void EventActions::SendLatest()
{
    if (TargetKeyMissing())
        return;
    // Unlike touching, a cancelled picker does not end the action here: the empty folder is
    // joined, and the existence check in OfferUpload then decides what happens.
    const std::string file = OutputFile(AskOutputFolder().value_or(""));
    OfferUpload("File upload requested", "Vellix output not found", file, Field(EventField::FRIENDLYFILENAME));
}

// A missing file gets its notice; otherwise the user confirms the upload.
void EventActions::OfferUpload(const char* request, const char* notFound, const std::string& file,
                               const std::string& friendlyName)
{
    // The user is never asked to confirm the upload of a file that is not there.
    if (!platform::FileExists(file)) {
        prompt_.Inform(std::string(notFound) + "\r\n\r\nFilename:         " + file);
        return;
    }
    if (prompt_.Confirm(
            Format("%s\r\n\r\nFilename:         %s\r\nURL:              %s\r\n"
                   "FriendlyFileName: %s\r\nPractice code:    %s\r\n\r\nDo you wish to upload this file?",
                   {request, file, Field(EventField::TARGETURL), friendlyName, Field(EventField::PRACTICECODE)})))
        Upload(file, friendlyName);
}

void EventActions::Upload(const std::string& file, const std::string& friendlyName)
{
    Busy busy(host_);
    // The request's row fields are read at upload time from whatever row is current then.
    upload_({Field(EventField::PRACTICECODE), file, friendlyName, Field(EventField::TARGETKEY),
             Field(EventField::TARGETURL)});
}

void EventActions::Delete()
{
    const std::string practiceCode = Field(EventField::PRACTICECODE);
    const std::string ruleId = Field(EventField::RULEID);
    if (!prompt_.Confirm(Format("Delete Vellix event\r\n\r\nFriendlyFileName: %s\r\nURL:              %s\r\n"
                                "Practice code:    %s\r\n\r\nDo you wish to delete it?",
                                {Field(EventField::FRIENDLYFILENAME), Field(EventField::TARGETURL), practiceCode})))
        return;
    TReportEventConfiguration configuration;
    // The rule leaves the configuration before the row is removed, so a failure in DeleteRule
    // leaves the row in place.
    configuration.DeleteRule(practiceCode, ruleId);
    // The report name is read before the row is deleted, because Delete changes which row is
    // current.
    const std::string reportName = Field(EventField::REPORTNAME);
    events_.Delete();
    // The rule id names the rule when it has no report name.
    prompt_.Notify("Rule deleted: " + (reportName.empty() ? ruleId : reportName) + " (" + practiceCode + ")");
}

} // namespace k4
