#pragma once
// The Events page: the report event rules' grid, whose row buttons act through
// EventActions inside the error report's guard.
#include "events/EventActions.h"
#include "widgets/GridPage.h"

#include <memory>
#include <string>

class QLabel;

namespace k4::gui {

class EventDetailsWindow;

class EventsPage : public GridPage, private IEventActionsHost {
    Q_OBJECT
public:
    explicit EventsPage(QWidget* parent);
    ~EventsPage() override;

    // prompt: the row buttons' questions, notices and error reports; upload:
    // the window's foreground upload; checksFile names the report-event
    // handler, and TryMe.txt lies beside it.
    void Bind(DataSet& events, EventDetailsWindow& details, IPrompt& prompt, UploadFunction upload,
              const std::string& checksFile);
    // What the grid says when it has no rows.
    void ExplainEmpty();
    // Marks the page read-only, saying why, and takes Delete away; an empty
    // reason gives both back.
    void ShowReadOnly(const std::string& reason);
    void EventRowButtonClicked(int button);

private:
    void ShowEventDetails() override;
    void SetBusy(bool busy) override;

    QLabel* readOnlyMark_;
    EventDetailsWindow* details_ = nullptr;
    IPrompt* prompt_ = nullptr;
    std::unique_ptr<EventActions> actions_;
};

} // namespace k4::gui
