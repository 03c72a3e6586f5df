#pragma once
// The main window: the command buttons, the five pages and the status row. It
// is the check run's view and calls the core for everything it shows. It opens
// at its design size, may be resized and maximised, and remembers both.
#include "app/Dashboard.h"
#include "app/gui/NoticeLine.h"
#include "framework/Prompt.h"
#include "widgets/ErrorReport.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QTabWidget;
class QToolButton;

namespace k4::gui {

class CheckPane;
class ConfigurationPage;
class NoticeLine;
class NoticePrompt;
class DataSetView;
class EventsPage;
class LoggingPage;
class StatusPane;
class SummaryPage;
class EventDetailsWindow;
class TaskDetailsWindow;
class TasksPage;

class TfrmK4Support2 : public QWidget, public ICheckRunView {
    Q_OBJECT
public:
    explicit TfrmK4Support2(IPrompt& prompt);
    ~TfrmK4Support2() override;

    // Binds the grids to the data module and the detail windows; before the
    // window is first shown. Nothing here touches a data set's rows.
    void Bind(Dashboard& dashboard, EventDetailsWindow& eventDetails, TaskDetailsWindow& taskDetails);

    // "Refresh": the check run inside the error report's guard; the status row
    // says when it read the data shown, or that it failed and shows older ones.
    void RunChecks(const QObject* sender);
    // Only the pages whose step ran say that they have nothing to show.
    void ExplainEmptyPages();

    void StepStarted(DataSetId dataSet) override;
    void StepFinished(DataSetId dataSet) override;
    void SetCaption(const std::string& caption) override;
    void ShowPracticeStatus(const PaneText& practice, const PaneText& clinical) override;
    void ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os) override;
    void ShowLoggingSettings(int level, bool appSpecific) override;
    void ShowRulesReadOnly(const std::string& reason) override;

    SummaryPage* Summary() const { return summaryPage_; }
    LoggingPage* Logging() const { return loggingPage_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Remembers the window's place, size, page and column widths.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* NewCommandColumn();
    QWidget* NewStatusRow();
    // The page that shows a data set, and its grid.
    struct DataSetPage {
        QWidget* Page;
        DataSetView* Grid;
    };
    DataSetPage PageOf(DataSetId dataSet) const;
    bool Guarded(const QObject* sender, const std::function<void()>& handler, Duration duration = Duration::Moment);
    void ReportClicked();
    void SaveFilesClicked();
    // Opens what an action wrote and says so, with buttons for the file.
    void OpenWritten(const std::string& target, const std::string& written, const std::vector<NoticeAction>& actions);
    std::vector<NoticeAction> FileActions(const std::string& file);
    // A Problems row opened: its own page, that row current.
    void OpenSummaryRow(DataSetId dataSet, int row);

    IPrompt& prompt_;
    NoticeLine* noticeLine_;
    QCheckBox* obfuscateBox_ = nullptr;     // Save files replaces names by pseudonyms
    std::unique_ptr<NoticePrompt> notices_; // what the actions tell the user
    Dashboard* dashboard_ = nullptr;
    bool shown_ = false;

    QTabWidget* pages_;
    SummaryPage* summaryPage_;
    ConfigurationPage* configurationPage_;
    EventsPage* eventsPage_;
    TasksPage* tasksPage_;
    LoggingPage* loggingPage_;
    StatusPane* practiceCodePane_;
    StatusPane* clinicalSystemPane_;
    CheckPane* checkedPane_;
    std::set<DataSetId> finished_; // the data sets whose step ran in the last run
};

} // namespace k4::gui
