#pragma once
// The seven buttons of an Events page row. Each acts on the current row of
// cdsEvents and asks the user through the prompt interface; the window
// supplies the details window, the busy cursor and the foreground upload.
#include "framework/Prompt.h"
#include "model/DataSet.h"
#include "model/UploadRequest.h"

#include <functional>
#include <optional>
#include <string>

namespace k4 {

enum EventButton : int {
    EventEditButton,
    EventBrowseButton,
    EventTouchButton,
    EventTriggerButton,
    EventSendTestButton,
    EventSendLatestButton,
    EventDeleteButton
};

class IEventActionsHost {
public:
    virtual ~IEventActionsHost() = default;
    virtual void ShowEventDetails() = 0;
    virtual void SetBusy(bool busy) = 0; // the hourglass
};

// The foreground upload.
using UploadFunction = std::function<void(const UploadRequest&)>;

class EventActions {
public:
    // checksFile names the report-event handler; tryMeFolder holds TryMe.txt.
    EventActions(DataSet& events, IPrompt& prompt, IEventActionsHost& host, UploadFunction upload,
                 std::string checksFile, std::string tryMeFolder);

    // Any other index does nothing. Errors pass to the caller's error report.
    // A row that is not a rule (the one that says the rules cannot be read)
    // gets a notice instead.
    void EventRowButtonClicked(int button);

    // Whether a row's buttons can act on it: only a rule's row, one with a
    // rule id, can be looked at, sent from or deleted.
    static bool ButtonsOffered(const DataSet& events, int row);

    // The folder the user picks, without a trailing separator; nothing when
    // cancelled. The picker starts in the installation's Vellix output folder
    // unless the answerer remembers a later choice.
    std::optional<std::string> AskOutputFolder();

private:
    std::string Field(int field) const;
    std::string OutputFile(const std::string& folder) const;
    void Browse();
    void TouchOutputFile();
    void TriggerEvent();
    void SendTest();
    void SendLatest();
    // Says why an upload to the row's target cannot work, before any question.
    bool TargetKeyMissing();
    void OfferUpload(const char* request, const char* notFound, const std::string& file,
                     const std::string& friendlyName);
    void Upload(const std::string& file, const std::string& friendlyName);
    void Delete();

    DataSet& events_;
    IPrompt& prompt_;
    IEventActionsHost& host_;
    UploadFunction upload_;
    std::string checksFile_;
    std::string tryMeFolder_;
};

} // namespace k4
