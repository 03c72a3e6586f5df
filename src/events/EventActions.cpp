#include "events/EventActions.h"

#include "events/ReportEventConfiguration.h"
#include "events/ReportEventHandler.h"
#include "framework/QTXExceptions.h"
#include "model/dmK4Support.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/Desktop.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <cmath>

namespace k4 {

namespace {

const char TryMeName[] = "TryMe.txt";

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
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// The present time as a packed date and time holds it: whole, even seconds.
TDateTime NowInTwoSeconds()
{
    constexpr double TwoSecondsPerDay = 86400.0 / 2;
    return std::floor(platform::Now() * TwoSecondsPerDay + 1e-7) / TwoSecondsPerDay;
}

class Busy {
public:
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

void EventActions::tvEventsBUTTONSPropertiesButtonClick(int button)
{
    switch (button) {
    case EventEditButton: return host_.ShowEventDetails();
    case EventBrowseButton: return Browse();
    case EventTouchButton: return TouchOutputFile();
    case EventTriggerButton: return TriggerEvent();
    case EventSendTestButton: return SendTest();
    case EventSendLatestButton: return SendLatest();
    case EventDeleteButton: return Delete();
    default: return;
    }
}

std::string EventActions::AskOutputFolder()
{
    const std::optional<std::string> file = prompt_.PickFile("Select Vellix output folder", "", "");
    if (!file)
        return "";
    std::string folder = file->substr(0, file->size() - platform::ExtractFileName(*file).size());
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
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

void EventActions::TouchOutputFile()
{
    const std::string practiceCode = Field(EventField::PRACTICECODE);
    const std::string reportName = Field(EventField::REPORTNAME);
    const std::string file = OutputFile(AskOutputFolder());
    if (!prompt_.Confirm(Format("Update file created time\r\n\r\nReportname:       %s\r\nPractice code:    %s\r\n\r\n"
                                "Do you wish to update the file created time?",
                                {reportName, practiceCode})))
        return;
    if (!platform::FileExists(file))
        return;
    try {
        platform::SetFileModified(file, NowInTwoSeconds());
    } catch (const EInOutError&) {
        // A file that cannot be written is left alone, as the user expects of "touch".
    }
}

void EventActions::TriggerEvent()
{
    if (!prompt_.Confirm(Format("Simulate Vellix report run\r\n\r\nReportname:       %s\r\nPractice code:    %s\r\n\r\n"
                                "Do you wish to trigger associated events?",
                                {Field(EventField::REPORTNAME), Field(EventField::PRACTICECODE)})))
        return;
    const std::string reportId = Field(EventField::REPORTID);
    const std::string practiceCode = Field(EventField::PRACTICECODE);
    const std::string folder = AskOutputFolder();
    CoReportEventHandler::Create(checksFile_)->TriggerReportEvents(practiceCode, reportId, folder);
}

void EventActions::SendTest()
{
    OfferUpload("Dummy file upload requested", "Dummy file not found", FormatPath("%s\\%s", {tryMeFolder_, TryMeName}),
                TryMeName);
}

void EventActions::SendLatest()
{
    const std::string file = OutputFile(AskOutputFolder());
    OfferUpload("File upload requested", "Vellix output not found", file, Field(EventField::FRIENDLYFILENAME));
}

// A missing file gets its notice; otherwise the user confirms the upload.
void EventActions::OfferUpload(const char* request, const char* notFound, const std::string& file,
                               const std::string& friendlyName)
{
    if (!platform::FileExists(file)) {
        prompt_.Inform(std::string(notFound) + "\r\n\r\nFilename:         " + file);
        return;
    }
    if (prompt_.Confirm(Format("%s\r\n\r\nFilename:         %s\r\nURL:              %s\r\n"
                               "FriendlyFileName: %s\r\nPractice code:    %s\r\n\r\nDo you wish to upload this file?",
                               {request, file, Field(EventField::TARGETURL), friendlyName,
                                Field(EventField::PRACTICECODE)})))
        Upload(file, friendlyName);
}

void EventActions::Upload(const std::string& file, const std::string& friendlyName)
{
    Busy busy(host_);
    upload_(Field(EventField::PRACTICECODE), file, friendlyName, Field(EventField::TARGETKEY),
            Field(EventField::TARGETURL));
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
    configuration.DeleteRule(practiceCode, ruleId);
    events_.Delete();
}

} // namespace k4
