#pragma once
// The Logging page: the machine-wide logging settings, the components' own
// levels, and the log files the components leave behind.
#include "app/Dashboard.h"
#include "framework/Prompt.h"

#include <QMetaObject>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QTreeView;

namespace k4::gui {

class ConditionFilterProxy;
class DataSetView;

class LoggingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoggingPage(QWidget* parent);

    void Bind(TdataK4Support& data, TDashboard& dashboard, IPrompt& prompt);

    // Sets the level box and the switch, and only then attaches their change
    // handlers, so that setting them is not taken for the user's change; lists
    // the component rows.
    void ShowLoggingSettings(int level, bool appSpecific);

    QWidget* ComponentsGrid() const;
    QWidget* LogFilesGrid() const;
    DataSetView* Components() const { return components_; }
    DataSetView* LogFiles() const { return logFiles_; }
    ConditionFilterProxy* ComponentsFilter() const { return componentsFilter_; }

private:
    void BindComponents(TDataSet& cdsHealthCheck);
    void BindLogFiles(TDashboard& dashboard);
    void LogFileButtonClick(int button);
    void LevelChosen(const QModelIndex& index, int level);
    void Guarded(const QObject* sender, const std::function<void()>& handler);

    QComboBox* cmbLoggingLevel_;
    QCheckBox* chkAppSpecificLogging_;
    QTreeView* tvAppSpecificLogging_;
    QTreeView* tvLogFiles_;
    DataSetView* components_ = nullptr;
    ConditionFilterProxy* componentsFilter_ = nullptr;
    DataSetView* logFiles_ = nullptr;
    TdataK4Support* data_ = nullptr;
    TDashboard* dashboard_ = nullptr;
    IPrompt* prompt_ = nullptr;
    QMetaObject::Connection levelChanged_;
    QMetaObject::Connection switchChanged_;
};

} // namespace k4::gui
