#pragma once
// The main window: the command buttons, the five pages and the status row. It
// is the check run's view and calls the core for everything it shows. It opens
// at its design size, may be resized and maximised, and remembers both.
#include "app/Dashboard.h"
#include "events/EventActions.h"
#include "framework/Prompt.h"
#include "widgets/ErrorReport.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTabWidget;
class QToolButton;

namespace k4::gui {

class ConfigurationPage;
class NoticePrompt;
class DataSetView;
class GridPage;
class LoggingPage;
class StatusPane;
class SummaryPage;
class EventDetailsWindow;
class TaskDetailsWindow;

class TfrmK4Support2 : public QWidget, public ICheckRunView, public IEventActionsHost {
    Q_OBJECT
public:
    explicit TfrmK4Support2(IPrompt& prompt);
    ~TfrmK4Support2() override;

    // Binds the grids to the data module and the detail windows; before the
    // window is first shown. Nothing here touches a data set's rows.
    void Bind(Dashboard& dashboard, EventDetailsWindow& eventDetails, TaskDetailsWindow& taskDetails);

    // "Refresh": the check run inside the error report's guard.
    void RunChecks(const QObject* sender);
    void ExplainEmptyPages();

    void Freeze(GridId grid) override;
    void Thaw(GridId grid) override;
    void ResetSummaryFilter(SummaryId summary) override;
    void ExpandGroups(GridId grid) override;
    void SetCaption(const std::string& caption) override;
    void ShowPracticeStatus(const PaneText& practice, const PaneText& clinical) override;
    void ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os) override;
    void ShowLoggingSettings(int level, bool appSpecific) override;
    void ShowEventDetails() override;
    void SetBusy(bool busy) override;

    SummaryPage* Summary() const { return summaryPage_; }
    LoggingPage* Logging() const { return loggingPage_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Remembers the window's place, size, page and column widths.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* NewCommandColumn();
    QWidget* NewStatusRow();
    DataSetView* GridBinding(GridId grid) const;
    void Guarded(const QObject* sender, const std::function<void()>& handler, Duration duration = Duration::Moment);
    void ReportClicked();
    void SaveFilesClicked();
    void EventRowButtonClicked(int button);
    void UploadFileAndWait(const UploadRequest& request);
    void TaskRowButtonClicked(int button);
    void AbandonTask();
    // A Problems row opened: its own page, that row current.
    void OpenSummaryRow(SummaryId summary, int row);

    IPrompt& prompt_;
    QLabel* noticeLine_;
    std::unique_ptr<NoticePrompt> notices_; // what the actions tell the user
    Dashboard* dashboard_ = nullptr;
    EventDetailsWindow* eventDetails_ = nullptr;
    TaskDetailsWindow* taskDetails_ = nullptr;
    std::unique_ptr<EventActions> eventActions_;
    bool shown_ = false;

    QTabWidget* pages_;
    SummaryPage* summaryPage_;
    ConfigurationPage* configurationPage_;
    GridPage* eventsPage_;
    GridPage* tasksPage_;
    LoggingPage* loggingPage_;
    StatusPane* practiceCodePane_;
    StatusPane* clinicalSystemPane_;
};

} // namespace k4::gui
