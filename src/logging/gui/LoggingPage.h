#pragma once
// The Logging page: the machine-wide logging settings, the components' own
// levels, and the log files the components leave behind.
#include "framework/Prompt.h"
#include "framework/QTXCollections.h"
#include "model/dmK4Support.h"

#include <QMetaObject>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QTreeView;

namespace k4::gui {

class CommitComboBox;
class ConditionFilterProxy;
class DataSetView;
class GridFilterBox;
class GridView;
class RowPreview;

class LoggingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoggingPage(QWidget* parent);

    // logGroupResults: the worst result of each log file group, kept by the
    // check run and updated here when a file is deleted.
    void Bind(TdataK4Support& data, TVariantIndex& logGroupResults, IPrompt& prompt);

    // Sets the level box and the switch, and only then attaches their change
    // handlers, so that setting them is not taken for the user's change; lists
    // the component rows.
    void ShowLoggingSettings(int level, bool appSpecific);

    QWidget* ComponentsGrid() const;
    QWidget* LogFilesGrid() const;
    DataSetView* Components() const { return components_; }
    DataSetView* LogFiles() const { return logFiles_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindComponents(DataSet& cdsHealthCheck);
    void BindLogFiles(DataSet& cdsLogging);
    void LogFileButtonClick(int button);
    void LevelChosen(const QModelIndex& index, int level);
    bool Guarded(const QObject* sender, const std::function<void()>& handler);
    // Sets the level box and the switch to what the settings file holds,
    // without taking it for the user's change.
    void ShowSettingsOnFile();

    CommitComboBox* levelBox_;
    QCheckBox* appSpecificSwitch_;
    QTreeView* componentsView_;
    GridFilterBox* logFilesFilter_;
    GridView* logFilesView_;
    DataSetView* components_ = nullptr;
    ConditionFilterProxy* componentsFilter_ = nullptr;
    DataSetView* logFiles_ = nullptr;
    RowPreview* logFilePreview_;
    TdataK4Support* data_ = nullptr;
    TVariantIndex* logGroupResults_ = nullptr;
    IPrompt* prompt_ = nullptr;
    QMetaObject::Connection levelChanged_;
    QMetaObject::Connection switchChanged_;
};

} // namespace k4::gui
