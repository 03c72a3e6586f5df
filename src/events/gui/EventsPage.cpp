#include "events/gui/EventsPage.h"

#include "events/gui/EventDetailsWindow.h"
#include "events/gui/EventsGridLayout.h"
#include "widgets/ErrorReport.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QTreeView>

#include <filesystem>

namespace k4::gui {

EventsPage::EventsPage(QWidget* parent)
    : GridPage(parent, "grdEvents", "tvEvents", "edtFilterEvents"), readOnlyMark_(new QLabel(this))
{
    readOnlyMark_->setObjectName("lblEventsReadOnly");
    readOnlyMark_->setWordWrap(true);
    readOnlyMark_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    readOnlyMark_->hide();
    static_cast<QBoxLayout*>(layout())->insertWidget(0, readOnlyMark_);
}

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

// Reading needs no change to the store, so the rules are shown; Delete could
// not write them.
void EventsPage::ShowReadOnly(const std::string& reason)
{
    const QString why = QString::fromStdString(reason);
    readOnlyMark_->setText("Read-only: you may read the report event rules but not change them. " + why);
    readOnlyMark_->setVisible(!reason.empty());
    if (ButtonColumnDelegate* buttons = RowButtons())
        buttons->SetUnavailable(EventDeleteButton, reason.empty() ? QString() : "read-only. " + why);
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
