#include "app/gui/fK4Support2.h"

#include "app/gui/ConfigurationPage.h"
#include "widgets/DataSetView.h"
#include "widgets/ErrorReport.h"
#include "widgets/GridPage.h"
#include "widgets/Look.h"
#include "widgets/PageControl.h"
#include "widgets/Pictures.h"
#include "app/gui/StatusPane.h"
#include "app/gui/SummaryPage.h"
#include "events/gui/EventsGridLayout.h"
#include "events/gui/fEventEditor.h"
#include "upload/gui/TasksGridLayout.h"
#include "upload/gui/fTaskEditor.h"
#include "framework/QTXExceptions.h"
#include "logging/gui/LoggingPage.h"
#include "support/SupportReport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {

constexpr QSize ClientSize(792, 566);
constexpr QSize CommandButtonSize(92, 66);
constexpr int CommandPicture = 32;
constexpr int LogoSize = 84;

enum TEventButton { EventEditButton };
enum TTaskButton { TaskViewButton };

QToolButton* NewCommandButton(QWidget* parent, const char* name, const QString& caption, const char* picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(Picture(picture));
    button->setIconSize({CommandPicture, CommandPicture});
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(CommandButtonSize);
    return button;
}

QLabel* NewStatusLabel(QWidget* parent, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TfrmK4Support2::TfrmK4Support2(IPrompt& prompt) : prompt_(prompt)
{
    setObjectName("frmK4Support2");
    setWindowTitle("Orvane Application Dashboard");
    setWindowIcon(Picture("logo"));
    setFixedSize(ClientSize);
    ApplyWindowLook(this);

    pgSupport_ = new PageControl(this);
    pgSupport_->setObjectName("pgSupport");
    tsSummary_ = new SummaryPage(pgSupport_);
    tsConfiguration_ = new ConfigurationPage(pgSupport_);
    tsEvents_ = new GridPage(pgSupport_, "grdEvents", "tvEvents");
    tsTasks_ = new GridPage(pgSupport_, "grdTasks", "tvTasks");
    tsLogging_ = new LoggingPage(pgSupport_);
    const std::initializer_list<std::tuple<QWidget*, const char*, const char*, const char*>> pages{
        {tsSummary_, "tsSummary", "Problems", "page_problems"},
        {tsConfiguration_, "tsConfiguration", "Configuration", "page_configuration"},
        {tsEvents_, "tsEvents", "Events", "page_events"},
        {tsTasks_, "tsTasks", "Tasks", "page_tasks"},
        {tsLogging_, "tsLogging", "Logging", "page_logging"}};
    for (const auto& [page, name, caption, picture] : pages) {
        page->setObjectName(name);
        pgSupport_->addTab(page, Picture(picture), caption);
    }
    pgSupport_->setCurrentWidget(tsSummary_);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(NewCommandColumn());
    top->addWidget(pgSupport_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->setSpacing(6);
    layout->addLayout(top, 1);
    layout->addWidget(NewStatusRow());

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* TfrmK4Support2::NewCommandColumn()
{
    auto* column = new QWidget(this);
    auto* logo = new QLabel(column);
    logo->setObjectName("imgLogo");
    logo->setPixmap(PicturePixmap("logo", LogoSize));
    logo->setAlignment(Qt::AlignCenter);
    QToolButton* cxButton2 = NewCommandButton(column, "cxButton2", "Refresh", "btn_refresh");
    QToolButton* cxButton1 = NewCommandButton(column, "cxButton1", "Report", "btn_report");
    QToolButton* btnRefresh = NewCommandButton(column, "btnRefresh", "Save files", "btn_savefiles");
    btnRefresh->setEnabled(false);
    btnRefresh->setToolTip("Not available yet");
    connect(cxButton2, &QToolButton::clicked, this, [this, cxButton2] { RunChecks(cxButton2); });
    connect(cxButton1, &QToolButton::clicked, this, &TfrmK4Support2::cxButton1Click);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(logo);
    layout->addSpacing(10);
    for (QToolButton* button : {cxButton2, cxButton1, btnRefresh})
        layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return column;
}

QWidget* TfrmK4Support2::NewStatusRow()
{
    auto* row = new QWidget(this);
    pnPracticeCode_ = new StatusPane(row, "pnPracticeCode", false);
    pnClinSystem_ = new StatusPane(row, "pnClinSystem", true);
    pnPracticeCode_->setMinimumWidth(110);
    pnClinSystem_->setMinimumWidth(170);
    auto* clock = new ClockPane(row);
    clock->setMinimumWidth(150);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(NewStatusLabel(row, "Practice code"));
    layout->addWidget(pnPracticeCode_);
    layout->addSpacing(12);
    layout->addWidget(NewStatusLabel(row, "Clinical system"));
    layout->addWidget(pnClinSystem_);
    layout->addStretch(1);
    layout->addWidget(clock);
    return row;
}

void TfrmK4Support2::Bind(TDashboard& dashboard, TfrmEventEditor& eventEditor, TfrmTaskEditor& taskEditor)
{
    dashboard_ = &dashboard;
    eventEditor_ = &eventEditor;
    taskEditor_ = &taskEditor;
    TdataK4Support& data = dashboard.Data();
    tsSummary_->Bind(data);
    tsConfiguration_->Bind(data, dashboard);
    tsEvents_->Bind(data.cdsEvents, EventsGridLayout(),
                    [this](int button) { tvEventsBUTTONSPropertiesButtonClick(button); });
    tsTasks_->Bind(data.cdsTasks, TasksGridLayout(),
                   [this](int button) { tvTasksBUTTONSPropertiesButtonClick(button); });
    tsLogging_->Bind(data, dashboard.FLogGroupResults, prompt_);
}

// The first check run comes before the window is first drawn, so that the
// first thing the user sees holds its results.
void TfrmK4Support2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_ || !dashboard_)
        return;
    shown_ = true;
    RunChecks(this);
}

void TfrmK4Support2::RunChecks(const QObject* sender)
{
    Guarded(sender, [this] { dashboard_->RunChecks(*this); });
}

void TfrmK4Support2::cxButton1Click()
{
    Guarded(sender(), [this] { ShowSupportReport(*dashboard_, dashboard_->Data()); });
}

void TfrmK4Support2::tvEventsBUTTONSPropertiesButtonClick(int button)
{
    Guarded(tsEvents_->View(), [this, button] {
        if (button == EventEditButton)
            eventEditor_->ShowDetails();
    });
}

void TfrmK4Support2::tvTasksBUTTONSPropertiesButtonClick(int button)
{
    Guarded(tsTasks_->View(), [this, button] {
        if (button == TaskViewButton)
            taskEditor_->ShowDetails();
    });
}

void TfrmK4Support2::Guarded(const QObject* sender, const std::function<void()>& handler)
{
    RunGuarded(sender ? sender : this, prompt_, handler);
}

DataSetView* TfrmK4Support2::GridBinding(TGrid grid) const
{
    switch (grid) {
    case TGrid::AppSpecificLogging:
        return tsLogging_->Components();
    case TGrid::LogFiles:
        return tsLogging_->LogFiles();
    case TGrid::HealthCheck:
        return tsConfiguration_->Binding();
    case TGrid::Events:
        return tsEvents_->Binding();
    case TGrid::Tasks:
        return tsTasks_->Binding();
    }
    throw EQTXUnexpectedState();
}

// A grid is the frame around its view.
void TfrmK4Support2::Freeze(TGrid grid)
{
    GridBinding(grid)->View()->parentWidget()->setUpdatesEnabled(false);
}

void TfrmK4Support2::Thaw(TGrid grid)
{
    GridBinding(grid)->View()->parentWidget()->setUpdatesEnabled(true);
}

void TfrmK4Support2::ResetSummaryFilter(TSummary summary)
{
    tsSummary_->ResetFilter(summary);
}

void TfrmK4Support2::ExpandGroups(TGrid grid)
{
    GridBinding(grid)->ExpandGroups();
}

void TfrmK4Support2::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void TfrmK4Support2::ShowPracticeStatus(const TStatusPane& practice, const TStatusPane& clinical)
{
    pnPracticeCode_->SetPane(practice);
    pnClinSystem_->SetPane(clinical);
}

void TfrmK4Support2::ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os)
{
    tsConfiguration_->ShowSystemInfo(user, computer, os);
}

void TfrmK4Support2::ShowLoggingSettings(int level, bool appSpecific)
{
    tsLogging_->ShowLoggingSettings(level, appSpecific);
}

} // namespace k4::gui
