#include "events/gui/EventsPage.h"

#include "events/gui/EventDetailsWindow.h"
#include "events/gui/EventsGridLayout.h"
#include "widgets/ErrorReport.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QTreeView>

#include <filesystem>

namespace k4::gui {

EventsPage::EventsPage(QWidget* parent) : GridPage(parent, "grdEvents", "tvEvents", "edtFilterEvents") {}

EventsPage::~EventsPage() = default;

void EventsPage::Bind(DataSet& events, EventDetailsWindow& details, IPrompt& prompt, UploadFunction upload,
                      const std::string& checksFile)
{
    details_ = &details;
    prompt_ = &prompt;
    GridPage::Bind(events, EventsGridLayout(), [this](int button) { EventRowButtonClicked(button); });
    qobject_cast<GridView*>(View())->RowButtons()->SetOffered(
        [&events](int row) { return EventActions::ButtonsOffered(events, row); });
    IEventActionsHost& host = *this;
    actions_ = std::make_unique<EventActions>(events, prompt, host, std::move(upload), checksFile,
                                              std::filesystem::path(checksFile).parent_path().string());
}

void EventsPage::ExplainEmpty()
{
    SetStoreEmptyText("There are no report event rules");
}

void EventsPage::EventRowButtonClicked(int button)
{
    RunGuarded(View(), *prompt_, [this, button] { actions_->EventRowButtonClicked(button); });
}

void EventsPage::ShowEventDetails()
{
    details_->ShowDetails();
}

void EventsPage::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace k4::gui
