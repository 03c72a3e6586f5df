#include "app/gui/fK4Support2.h"

#include "app/RunningProcess.h"
#include "app/SupportBundleRequest.h"
#include "app/gui/BundleProgressDialog.h"
#include "app/gui/ConfigurationPage.h"
#include "app/gui/NoticeLine.h"
#include "app/gui/NoticePrompt.h"
#include "app/gui/StatusPane.h"
#include "app/gui/SummaryPage.h"
#include "events/gui/EventsPage.h"
#include "framework/QTXExceptions.h"
#include "logging/gui/LoggingPage.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "support/FileCollection.h"
#include "support/SupportReport.h"
#include "upload/gui/TasksPage.h"
#include "upload/gui/UploadProgressDialog.h"
#include "widgets/Accessibility.h"
#include "widgets/DataSetView.h"
#include "widgets/ErrorReport.h"
#include "widgets/GridFilterBox.h"
#include "widgets/GridPage.h"
#include "widgets/GridView.h"
#include "widgets/Look.h"
#include "widgets/PageControl.h"
#include "widgets/Pictures.h"
#include "widgets/WindowSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>

namespace k4::gui {

namespace {

constexpr QSize ClientSize(792, 566);
constexpr QSize CommandButtonSize(92, 66);
constexpr int CommandPicture = 32;
constexpr int LogoSize = 84;
const QString NotChecked = "Not checked yet";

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

TfrmK4Support2::TfrmK4Support2(IPrompt& prompt)
    : prompt_(prompt), noticeLine_(new NoticeLine(this)), notices_(std::make_unique<NoticePrompt>(prompt, noticeLine_))
{
    setObjectName("frmK4Support2");
    setWindowTitle("Orvane Application Dashboard");
    setWindowIcon(Picture("logo"));
    resize(ClientSize);
    ApplyWindowLook(this);

    // created first, so that Tab runs from the commands to the pages' tabs
    QWidget* commands = NewCommandColumn();
    pages_ = new PageControl(this);
    pages_->setObjectName("pgSupport");
    summaryPage_ = new SummaryPage(pages_);
    configurationPage_ = new ConfigurationPage(pages_);
    eventsPage_ = new EventsPage(pages_);
    tasksPage_ = new TasksPage(pages_);
    loggingPage_ = new LoggingPage(pages_);
    const std::initializer_list<std::tuple<QWidget*, const char*, const char*, const char*>> pages{
        {summaryPage_, "tsSummary", "Problems", "page_problems"},
        {configurationPage_, "tsConfiguration", "Configuration", "page_configuration"},
        {eventsPage_, "tsEvents", "Events", "page_events"},
        {tasksPage_, "tsTasks", "Tasks", "page_tasks"},
        {loggingPage_, "tsLogging", "Logging", "page_logging"}};
    for (const auto& [page, name, caption, picture] : pages) {
        page->setObjectName(name);
        pages_->addTab(page, Picture(picture), caption);
    }
    pages_->setCurrentWidget(summaryPage_);
    for (GridPage* page : std::initializer_list<GridPage*>{eventsPage_, tasksPage_})
        page->SetEmptyText(NotChecked);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(commands);
    top->addWidget(pages_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->setSpacing(6);
    layout->addLayout(top, 1);
    layout->addWidget(noticeLine_);
    layout->addWidget(NewStatusRow());

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        if (auto* filter = pages_->currentWidget()->findChild<GridFilterBox*>())
            filter->Focus();
    });
    AddZoomKeys(this, [this](int percent) { notices_->Notify("Text size " + std::to_string(percent) + "%"); });
    // An opener that fails does so after its action has ended, on a thread of
    // its own: its reason reaches the notice line through the event loop.
    platform::SetOpenFailureHandler([window = QPointer<TfrmK4Support2>(this)](const std::string& text) {
        QMetaObject::invokeMethod(
            qApp,
            [window, text] {
                if (window)
                    window->notices_->Notify(text);
            },
            Qt::QueuedConnection);
    });
}

void TfrmK4Support2::closeEvent(QCloseEvent* event)
{
    SaveWindowState(this, pages_);
    QWidget::closeEvent(event);
}

TfrmK4Support2::~TfrmK4Support2()
{
    platform::SetOpenFailureHandler({});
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
    connect(cxButton2, &QToolButton::clicked, this, [this, cxButton2] { RunChecks(cxButton2); });
    connect(cxButton1, &QToolButton::clicked, this, &TfrmK4Support2::ReportClicked);
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmK4Support2::SaveFilesClicked);
    // Short, so that the command column keeps the grids' width.
    obfuscateBox_ = new QCheckBox("Obfuscate", column);
    obfuscateBox_->setObjectName("chkObfuscate");
    obfuscateBox_->setToolTip("Save files puts pseudonyms for the practice code, computer and user names into the "
                              "bundle; the key to them stays beside it");
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refreshKey, &QShortcut::activated, this, [this, cxButton2] { RunChecks(cxButton2); });

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(logo);
    layout->addSpacing(10);
    for (QToolButton* button : {cxButton2, cxButton1, btnRefresh})
        layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(obfuscateBox_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return column;
}

QWidget* TfrmK4Support2::NewStatusRow()
{
    auto* row = new QWidget(this);
    row->setObjectName("pnStatusRow");
    practiceCodePane_ = new StatusPane(row, "pnPracticeCode", false, "Practice code");
    clinicalSystemPane_ = new StatusPane(row, "pnClinSystem", true, "Clinical system");
    practiceCodePane_->setMinimumWidth(110);
    clinicalSystemPane_->setMinimumWidth(170);
    checkedPane_ = new CheckPane(row);
    auto* clock = new ClockPane(row);
    clock->setMinimumWidth(150);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(NewStatusLabel(row, "Practice code"));
    layout->addWidget(practiceCodePane_);
    layout->addSpacing(12);
    layout->addWidget(NewStatusLabel(row, "Clinical system"));
    // The clinical system's pane takes the room up to the clock: a gap between
    // sunken panes would look like a pane whose value is missing.
    layout->addWidget(clinicalSystemPane_, 1);
    layout->addWidget(checkedPane_, 2);
    layout->addWidget(clock);
    return row;
}

void TfrmK4Support2::Bind(Dashboard& dashboard, EventDetailsWindow& eventDetails, TaskDetailsWindow& taskDetails)
{
    dashboard_ = &dashboard;
    TdataK4Support& data = dashboard.Data();
    summaryPage_->Bind(data);
    configurationPage_->Bind(data, dashboard);
    eventsPage_->Bind(
        data.cdsEvents, eventDetails, *notices_,
        [this](const UploadRequest& request) { UploadWithProgress(this, prompt_, request); },
        dashboard.Settings().ChecksFile);
    tasksPage_->Bind(data.cdsTasks, dashboard.Abandoned(), taskDetails, *notices_, RunningProcessCheck());
    loggingPage_->Bind(data, dashboard.FLogGroupResults, *notices_);
    connect(summaryPage_, &SummaryPage::RowOpened, this, &TfrmK4Support2::OpenSummaryRow);
    // A copy is otherwise invisible: the notice says what went to the clipboard.
    for (GridView* grid : findChildren<GridView*>())
        connect(grid, &GridView::RowsCopied, this, [this](int rows) {
            notices_->Notify(rows == 0 ? "Nothing to copy: select a row first"
                                       : "Copied " + std::to_string(rows) + (rows == 1 ? " row" : " rows") +
                                             " to the clipboard");
        });
    // a box of the Problems page reads as what it lists
    for (const auto& [dataSet, name] : {std::pair{DataSetId::HealthCheck, "Configuration problems"},
                                        {DataSetId::Events, "Event problems"},
                                        {DataSetId::Tasks, "Task problems"},
                                        {DataSetId::Logging, "Log file problems"}})
        summaryPage_->View(dataSet)->setAccessibleName(name);
    NameForAccessibility(this);
    RestoreWindowState(this, pages_);
}

// The first check run comes before the window is first drawn, so that the
// first thing the user sees holds its results.
void TfrmK4Support2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_ || !dashboard_)
        return;
    shown_ = true;
    FitToScreen(this);
    RunChecks(this);
}

void TfrmK4Support2::RunChecks(const QObject* sender)
{
    const TDateTime started = platform::Now();
    std::optional<std::string> failure;
    finished_.clear();
    const bool ran = Guarded(
        sender,
        [this, &failure] {
            try {
                dashboard_->RunChecks(*this);
            } catch (const std::exception& e) {
                failure = e.what();
                throw;
            }
        },
        Duration::Long);
    if (failure)
        checkedPane_->Failed(started, *failure);
    else if (ran) {
        checkedPane_->Checked(started);
        summaryPage_->ShowVerdict(started);
    }
    ExplainEmptyPages();
    // Each grid shows its first rows, not the row where its fill ended.
    for (GridView* grid : findChildren<GridView*>())
        grid->ShowFirstRows();
}

// An empty Events or Tasks page says whether nothing is there or nothing can
// be, because the store that holds the rules and the queue is missing.
void TfrmK4Support2::ExplainEmptyPages()
{
    if (finished_.contains(DataSetId::Events))
        eventsPage_->ExplainEmpty();
    if (finished_.contains(DataSetId::Tasks))
        tasksPage_->ExplainEmpty();
    for (const DataSetId dataSet : finished_)
        summaryPage_->ExplainEmpty(dataSet);
}

void TfrmK4Support2::ReportClicked()
{
    Guarded(
        sender(),
        [this] {
            const std::string html = WriteSupportReportFiles(dashboard_->Facts(), dashboard_->Data());
            OpenWritten(html, "Report written: " + html + " (report.xml beside it)", FileActions(html));
        },
        Duration::Long);
}

// "Save files": the loose files, then the bundle beside them; the folder
// opens when both are there.
void TfrmK4Support2::SaveFilesClicked()
{
    Guarded(
        sender(),
        [this] {
            const std::string folder = CollectFiles();
            const auto bundle =
                WriteBundleWithProgress(this, MakeBundleRequest(*dashboard_, folder, obfuscateBox_->isChecked()));
            if (!bundle) {
                prompt_.Inform("Saving files was cancelled: no support bundle was written.");
                return;
            }
            const std::string name = platform::ExtractFileName(bundle->Path);
            std::string message = "Support bundle saved: " + name + " in " + folder;
            // A secret may be inside, or a key to the pseudonyms beside it: the
            // one who sends it on must know.
            if (bundle->Redaction != RedactionComplete)
                message += "; redaction " + bundle->Redaction;
            else if (!bundle->PseudonymsPath.empty())
                message += ", with pseudonyms; their key " + platform::ExtractFileName(bundle->PseudonymsPath) +
                           " stays here: do not send it";
            OpenWritten(folder, message, FileActions(bundle->Path));
        },
        Duration::Long);
}

// The file was written whether or not a program opens it: the notice says so
// either way, instead of an error report.
void TfrmK4Support2::OpenWritten(const std::string& target, const std::string& written,
                                 const std::vector<NoticeAction>& actions)
{
    try {
        platform::Desktop().Open(target);
        notices_->NotifyWithActions(written, actions);
    } catch (const EInOutError& e) {
        notices_->NotifyWithActions(written + ". It could not be opened: " + e.Message(), actions);
    }
}

std::vector<NoticeAction> TfrmK4Support2::FileActions(const std::string& file)
{
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return {{"Copy path",
             [this, file] {
                 QGuiApplication::clipboard()->setText(QString::fromStdString(file));
                 notices_->NotifyWithActions("Copied to the clipboard: " + file, FileActions(file));
             }},
            {"Open folder", [this, folder] { Guarded(nullptr, [&folder] { platform::Desktop().Open(folder); }); }}};
}

void TfrmK4Support2::OpenSummaryRow(DataSetId dataSet, int row)
{
    const auto [page, binding] = PageOf(dataSet);
    pages_->setCurrentWidget(page);
    const QModelIndex index = binding->ViewIndexOf(row);
    binding->View()->setCurrentIndex(index);
    binding->View()->scrollTo(index);
    binding->View()->setFocus();
}

bool TfrmK4Support2::Guarded(const QObject* sender, const std::function<void()>& handler, Duration duration)
{
    return RunGuarded(sender ? sender : this, prompt_, handler, duration);
}

TfrmK4Support2::DataSetPage TfrmK4Support2::PageOf(DataSetId dataSet) const
{
    switch (dataSet) {
    case DataSetId::HealthCheck:
        return {configurationPage_, configurationPage_->Binding()};
    case DataSetId::Events:
        return {eventsPage_, eventsPage_->Binding()};
    case DataSetId::Tasks:
        return {tasksPage_, tasksPage_->Binding()};
    case DataSetId::Logging:
        return {loggingPage_, loggingPage_->LogFiles()};
    }
    throw EQTXUnexpectedState();
}

// The data set's grid (the frame around its view) is not drawn while its
// step runs; afterwards its summary shows the rows with a problem again and
// its groups are open.
void TfrmK4Support2::StepStarted(DataSetId dataSet)
{
    PageOf(dataSet).Grid->View()->parentWidget()->setUpdatesEnabled(false);
}

void TfrmK4Support2::StepFinished(DataSetId dataSet)
{
    finished_.insert(dataSet);
    DataSetView* grid = PageOf(dataSet).Grid;
    summaryPage_->ResetFilter(dataSet);
    grid->ExpandGroups();
    grid->View()->parentWidget()->setUpdatesEnabled(true);
}

// The caption names the product: as the display name too, the window system
// does not append a second product name to the title, and message boxes carry
// the same name.
void TfrmK4Support2::SetCaption(const std::string& caption)
{
    QApplication::setApplicationDisplayName(QString::fromStdString(caption));
    setWindowTitle(QString::fromStdString(caption));
    setAccessibleName(windowTitle());
}

void TfrmK4Support2::ShowPracticeStatus(const PaneText& practice, const PaneText& clinical)
{
    practiceCodePane_->SetPane(practice);
    clinicalSystemPane_->SetPane(clinical);
}

void TfrmK4Support2::ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os)
{
    configurationPage_->ShowSystemInfo(user, computer, os);
}

void TfrmK4Support2::ShowLoggingSettings(int level, bool appSpecific)
{
    loggingPage_->ShowLoggingSettings(level, appSpecific);
}

void TfrmK4Support2::ShowRulesReadOnly(const std::string& reason)
{
    eventsPage_->ShowReadOnly(reason);
}

} // namespace k4::gui
