/*
 * Builds the Logging page from two group boxes: the machine-wide level and the app-specific switch
 * over a grid of component levels, and a filtered, grouped grid of log files with a preview of the
 * current row. The constructor only creates and lays out widgets. Bind must run next, because it
 * stores the data, group results and prompt that every handler dereferences, and it attaches
 * models, delegates and filters. ShowLoggingSettings then fills the two controls and only then
 * connects their handlers. Each write goes through Guarded. When a write fails, ShowSettingsOnFile
 * rereads the file, so the controls never show a value that was refused.
 */
#include "logging/gui/LoggingPage.h"

#include "framework/QTXLogging.h"
#include "logging/LogFiles.h"
#include "logging/gui/LevelComboDelegate.h"
#include "widgets/ButtonColumnDelegate.h"
#include "widgets/CommitComboBox.h"
#include "widgets/ConditionFilterProxy.h"
#include "widgets/DataSetView.h"
#include "widgets/ErrorReport.h"
#include "widgets/GridFilterBox.h"
#include "widgets/GridView.h"
#include "widgets/PictureDelegate.h"
#include "widgets/RowPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {

constexpr int LedColumnWidth = 26;
constexpr int LevelColumnWidth = 150;
constexpr int MachineLevels = 4; // the global box offers all but <unspecified>

enum ComponentColumn { ComponentGroup, ComponentName, ComponentLevel };
// The file model's columns are tree, Name, Text, two unnamed columns starting at LogFileButtons,
// and Result, so LogFileResult is 3 + 2 = 5, matching the six names given in BindLogFiles.
enum LogFileColumn { LogFileTree, LogFileName, LogFileText, LogFileButtons, LogFileResult = LogFileButtons + 2 };
enum LogFileButton { DeleteButton, EditButton };

QGroupBox* NewBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

LoggingPage::LoggingPage(QWidget* parent) : QWidget(parent)
{
    QGroupBox* settings = NewBox(this, "grpLoggingConfig", "Application logging");
    auto* lblLoggingLevel = new QLabel("Logging level", settings);
    lblLoggingLevel->setObjectName("lblLoggingLevel");
    levelBox_ = new CommitComboBox(settings);
    levelBox_->setObjectName("cmbLoggingLevel");
    levelBox_->setMinimumWidth(140);
    // Takes the first MachineLevels entries of LoggingLevelPictures in their order; the grid's
    // delegate offers every entry.
    for (int i = 0; i < MachineLevels; ++i) {
        const PictureEntry& level = LoggingLevelPictures()[static_cast<std::size_t>(i)];
        levelBox_->addItem(Picture(level.Name), level.Description, level.Value);
    }
    // The box stays blank until ShowLoggingSettings selects the level the file holds.
    levelBox_->setCurrentIndex(-1);
    lblLoggingLevel->setBuddy(levelBox_);
    appSpecificSwitch_ = new QCheckBox("Use application specific logging", settings);
    appSpecificSwitch_->setObjectName("chkAppSpecificLogging");
    componentsView_ = NewGridView(settings, "grdAppSpecificLogging", "tvAppSpecificLogging");

    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(lblLoggingLevel);
    levelRow->addWidget(levelBox_);
    levelRow->addSpacing(16);
    levelRow->addWidget(appSpecificSwitch_);
    levelRow->addStretch(1);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(6, 4, 6, 6);
    settingsLayout->addLayout(levelRow);
    // The layout takes the grid view's parent widget rather than the view itself, so the view has
    // to exist before this line.
    settingsLayout->addWidget(ComponentsGrid(), 1);

    QGroupBox* files = NewBox(this, "grpLogFiles", "Log files");
    logFilesFilter_ = new GridFilterBox(files, "edtFilterLogFiles");
    logFilesView_ = NewGridView(files, "grdLogFiles", "tvLogFiles");
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(6, 4, 6, 6);
    filesLayout->addWidget(logFilesFilter_);
    filesLayout->addWidget(LogFilesGrid(), 1);
    logFilePreview_ = new RowPreview(files, "prvLogFiles", {{"Log file", "Name"}, {"Path", "Text"}});
    filesLayout->addWidget(logFilePreview_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // The settings box and the files box share the height 2 : 3.
    layout->addWidget(settings, 2);
    layout->addWidget(files, 3);
}

QWidget* LoggingPage::ComponentsGrid() const
{
    return componentsView_->parentWidget();
}

QWidget* LoggingPage::LogFilesGrid() const
{
    return logFilesView_->parentWidget();
}

// Must be called before ShowLoggingSettings and before any button, level choice or key reaches the
// page, since those handlers dereference these pointers.
void LoggingPage::Bind(TdataK4Support& data, TVariantIndex& logGroupResults, IPrompt& prompt)
{
    data_ = &data;
    logGroupResults_ = &logGroupResults;
    prompt_ = &prompt;
    BindComponents(data.cdsHealthCheck);
    BindLogFiles(data.cdsLogging);
}

void LoggingPage::BindComponents(DataSet& cdsHealthCheck)
{
    auto* model = new DataSetModel(
        cdsHealthCheck,
        {{"TestGroup", "TestName", "LoggingLevel"}, {"Check", "Component", "Logging level"}, {}, "TestName"},
        componentsView_);
    // Only the level column accepts edits; group and component are read-only.
    model->SetEditableColumn(ComponentLevel);
    model->SetValueTexts(ComponentLevel, LoggingLevelPictures());
    componentsFilter_ = new ConditionFilterProxy(componentsView_);
    componentsFilter_->setSourceModel(model);
    // Only rows whose TestGroup equals "Components" are shown; the group column that is filtered
    // on is then hidden.
    componentsFilter_->ResetToSingleCondition(ComponentGroup, QString("Components"),
                                              FilterCondition::Comparison::Equal);
    components_ = new DataSetView(componentsView_, model, componentsFilter_, {.Headers = true});
    componentsView_->setColumnHidden(ComponentGroup, true);
    components_->StretchColumn(ComponentName);
    components_->FixColumn(ComponentLevel, LevelColumnWidth);
    componentsView_->setItemDelegateForColumn(
        ComponentLevel,
        new LevelComboDelegate(componentsView_, ComponentName,
                               [this](const QModelIndex& index, int level) { LevelChosen(index, level); }));
    // CurrentChanged lets the eventFilter below open the editor just by making the level cell
    // current.
    componentsView_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                                     QAbstractItemView::EditKeyPressed);
    // The page's eventFilter sees the grid's keys before the grid handles them.
    componentsView_->installEventFilter(this);
}

void LoggingPage::BindLogFiles(DataSet& cdsLogging)
{
    auto* model = new DataSetModel(
        cdsLogging, {{"", "Name", "Text", "", "", "Result"}, {"", "Name", "Folder", "", "", "Result"}, {"Group"}, ""},
        logFilesView_);
    // The Name cell's hint shows the row's Text, which is the full path or the unlisted folder.
    model->SetHintField(LogFileName, cdsLogging.FieldIndex("Text")); // the folder, which the grid does not show
    model->SetResultColumn(LogFileResult);
    // group rows are taller than file rows
    logFiles_ =
        new DataSetView(logFilesView_, model, nullptr,
                        {.Headers = true, .UniformRows = false, .GroupResult = [this](const std::string& group) {
                             // Read at paint time, so it reflects the worst-per-group results that
                             // FillLogFiles last recomputed into logGroupResults_.
                             return GroupResult(*logGroupResults_, group);
                         }});
    logFilesView_->setColumnHidden(LogFileText, true);
    logFiles_->StretchColumn(LogFileName);
    auto* buttons = new ButtonColumnDelegate(
        logFilesView_, {{"Delete", "btn_delete", true, QKeySequence::Delete}, {"Edit", "btn_edit"}}, EditButton,
        [this](int button) { LogFileButtonClick(button); });
    // The button cells occupy LogFileButtons and the unnamed column after it, one per button.
    buttons->Install(*model, LogFileButtons);
    logFilesView_->SetRowButtons(buttons);
    logFiles_->FixColumn(LogFileResult, LedColumnWidth);
    logFilesView_->setItemDelegateForColumn(LogFileResult, new PictureDelegate(logFilesView_, LedPictures()));
    model->SetValueTexts(LogFileResult, LedPictures());
    logFilesFilter_->Attach(logFilesView_);
    // The preview shows Name and Text for the current row plus LogFileFacts, which reads the
    // file's size and date on demand.
    logFilePreview_->SetFacts(LogFileFacts);
    logFilePreview_->Follow(model);
}

void LoggingPage::ShowLoggingSettings(int level, bool appSpecific)
{
    // Disconnecting first keeps a repeated call from stacking a second write handler on each
    // control.
    disconnect(levelChanged_);
    disconnect(switchChanged_);
    // The values are set while no write handler is connected, so showing the stored settings
    // writes nothing back.
    levelBox_->SetCommitted(levelBox_->findData(level));
    appSpecificSwitch_->setChecked(appSpecific);
    // A refused write leaves the controls showing what the file holds.
    levelChanged_ = connect(levelBox_, &CommitComboBox::Committed, this, [this](int index) {
        // Guarded returns false when the handler raised. The controls are then reset from the file
        // instead of keeping the refused choice.
        if (!Guarded(levelBox_, [this, index] {
                WriteLoggingLevel(levelBox_->itemData(index).toInt());
                prompt_->Notify("Logging level set to " + levelBox_->itemText(index).toStdString());
            }))
            ShowSettingsOnFile();
    });
    switchChanged_ = connect(appSpecificSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (!Guarded(appSpecificSwitch_, [this, on] {
                WriteAppSpecificLogging(on);
                prompt_->Notify(on ? "Application specific logging turned on"
                                   : "Application specific logging turned off");
            }))
            ShowSettingsOnFile();
    });
    // Reapplied on each show, so the components grid again lists only the "Components" rows.
    componentsFilter_->ResetToSingleCondition(ComponentGroup, QString("Components"),
                                              FilterCondition::Comparison::Equal);
}

void LoggingPage::LogFileButtonClick(int button)
{
    Guarded(logFilesView_, [this, button] {
        DataSet& cdsLogging = data_->cdsLogging;
        switch (button) {
        case DeleteButton: {
            // frozen for the refill, so that the views rebuild once
            FrozenDataSet frozen(cdsLogging);
            DeleteCurrentLogFile(cdsLogging, *logGroupResults_, *prompt_);
            break;
        }
        case EditButton:
            EditCurrentLogFile(cdsLogging);
            break;
        default:
            break;
        }
    });
}

// The row whose level was chosen is made current first: the core posts to the
// current row.
void LoggingPage::LevelChosen(const QModelIndex& index, int level)
{
    Guarded(componentsView_, [this, index, level] {
        DataSet& checks = data_->cdsHealthCheck;
        // The index comes from the filtered view; DataRowOf maps it to the data set's row. A
        // negative row, meaning no row, changes nothing.
        const int row = components_->DataRowOf(index);
        if (row < 0)
            return;
        // SetComponentLevelOfCurrentRow writes through the current row, so without this the level
        // would land on whatever row was current before.
        if (row != checks.CurrentRow())
            checks.SetCurrentRow(row);
        SetComponentLevelOfCurrentRow(checks, level);
        // The level's text is read from the cell after the write, so the message names the level
        // the row now shows.
        prompt_->Notify("Logging level of " + checks.AsString("TestName") + " set to " +
                        index.data(Qt::AccessibleTextRole).toString().toStdString());
    });
}

void LoggingPage::ShowSettingsOnFile()
{
    // The blockers keep the reset values from firing Committed or toggled, which would write them
    // straight back to the file.
    const QSignalBlocker levelQuiet(levelBox_);
    const QSignalBlocker switchQuiet(appSpecificSwitch_);
    const LoggingSettings settings = ReadLoggingSettings();
    levelBox_->SetCommitted(levelBox_->findData(settings.Level));
    appSpecificSwitch_->setChecked(settings.AppSpecific);
}

// The level cell is reached from the keyboard as a drop-down is: Right, F2,
// Enter or Space open its editor, Alt+Down and F4 its list too.
bool LoggingPage::eventFilter(QObject* watched, QEvent* event)
{
    // keys the open editor passes on are not the grid's own
    if (watched != componentsView_ || event->type() != QEvent::KeyPress || !componentsView_->hasFocus())
        return QWidget::eventFilter(watched, event);
    // For example, with the focus on a component's name, F4 makes that row's level cell current.
    // The CurrentChanged trigger opens the combo, which takes the focus, and since F4 is a list
    // key its popup is shown as well.
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool listKey =
        key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
    const bool editKey = key->modifiers() == Qt::NoModifier &&
                         (key->key() == Qt::Key_Right || key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return ||
                          key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
    const QModelIndex cell = componentsView_->currentIndex().siblingAtColumn(ComponentLevel);
    if ((!listKey && !editKey) || !cell.isValid())
        return QWidget::eventFilter(watched, event);
    // When the level cell is already current, setting it again would change nothing and open no
    // editor, so edit is called directly.
    if (componentsView_->currentIndex() == cell)
        componentsView_->edit(cell);
    else
        componentsView_->setCurrentIndex(cell); // which opens its editor
    // the editor has the focus once it is open
    if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()); box && listKey)
        box->showPopup();
    // The key is consumed, so Right, Space or Enter never also move or act in the grid.
    return true;
}

bool LoggingPage::Guarded(const QObject* sender, const std::function<void()>& handler)
{
    // RunGuarded reports a raised error through the prompt, tied to the sender, and returns
    // whether the handler completed.
    return RunGuarded(sender, *prompt_, handler);
}

} // namespace k4::gui
