#include "logging/gui/LoggingPage.h"

#include "widgets/ButtonColumnDelegate.h"
#include "widgets/ConditionFilterProxy.h"
#include "widgets/DataSetView.h"
#include "widgets/ErrorReport.h"
#include "widgets/PictureDelegate.h"
#include "logging/LogFiles.h"
#include "framework/QTXLogging.h"
#include "logging/gui/LevelComboDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {

constexpr int LedColumnWidth = 26;
constexpr int LevelColumnWidth = 150;
constexpr int MachineLevels = 4; // the global box offers all but <unspecified>

enum TComponentColumn { ComponentGroup, ComponentName, ComponentLevel };
enum TLogFileColumn { LogFileTree, LogFileName, LogFileText, LogFileButtons, LogFileResult };
enum TLogFileButton { DeleteButton, EditButton };

// The data set stays frozen for one refill, so its views rebuild once.
class TFrozenDataSet {
public:
    explicit TFrozenDataSet(TDataSet& data) : data_(data) { data_.DisableControls(); }
    ~TFrozenDataSet() { data_.EnableControls(); }
    TFrozenDataSet(const TFrozenDataSet&) = delete;
    TFrozenDataSet& operator=(const TFrozenDataSet&) = delete;

private:
    TDataSet& data_;
};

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
    cmbLoggingLevel_ = new QComboBox(settings);
    cmbLoggingLevel_->setObjectName("cmbLoggingLevel");
    cmbLoggingLevel_->setMinimumWidth(140);
    for (int i = 0; i < MachineLevels; ++i) {
        const TPicture& level = LoggingLevelPictures()[static_cast<std::size_t>(i)];
        cmbLoggingLevel_->addItem(Picture(level.Name), level.Description, level.Value);
    }
    cmbLoggingLevel_->setCurrentIndex(-1);
    chkAppSpecificLogging_ = new QCheckBox("Use application specific logging", settings);
    chkAppSpecificLogging_->setObjectName("chkAppSpecificLogging");
    tvAppSpecificLogging_ = NewGridView(settings, "grdAppSpecificLogging", "tvAppSpecificLogging");

    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(lblLoggingLevel);
    levelRow->addWidget(cmbLoggingLevel_);
    levelRow->addSpacing(16);
    levelRow->addWidget(chkAppSpecificLogging_);
    levelRow->addStretch(1);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(6, 4, 6, 6);
    settingsLayout->addLayout(levelRow);
    settingsLayout->addWidget(ComponentsGrid(), 1);

    QGroupBox* files = NewBox(this, "grpLogFiles", "Log files");
    tvLogFiles_ = NewGridView(files, "grdLogFiles", "tvLogFiles");
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(6, 4, 6, 6);
    filesLayout->addWidget(LogFilesGrid());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(settings, 2);
    layout->addWidget(files, 3);
}

QWidget* LoggingPage::ComponentsGrid() const
{
    return tvAppSpecificLogging_->parentWidget();
}

QWidget* LoggingPage::LogFilesGrid() const
{
    return tvLogFiles_->parentWidget();
}

void LoggingPage::Bind(TdataK4Support& data, TVariantIndex& logGroupResults, IPrompt& prompt)
{
    data_ = &data;
    logGroupResults_ = &logGroupResults;
    prompt_ = &prompt;
    BindComponents(data.cdsHealthCheck);
    BindLogFiles(data.cdsLogging);
}

void LoggingPage::BindComponents(TDataSet& cdsHealthCheck)
{
    auto* model = new DataSetModel(cdsHealthCheck,
                                   {{"TestGroup", "TestName", "LoggingLevel"},
                                    {"Check", "Component", "Logging level"},
                                    {},
                                    "TestName"},
                                   tvAppSpecificLogging_);
    model->SetEditableColumn(ComponentLevel);
    componentsFilter_ = new ConditionFilterProxy(tvAppSpecificLogging_);
    componentsFilter_->setSourceModel(model);
    componentsFilter_->ResetToSingleCondition(ComponentGroup, QString("Components"),
                                              TFilterCondition::TOperator::Equal);
    components_ = new DataSetView(tvAppSpecificLogging_, model, componentsFilter_, {.Headers = true});
    tvAppSpecificLogging_->setColumnHidden(ComponentGroup, true);
    components_->StretchColumn(ComponentName);
    components_->FixColumn(ComponentLevel, LevelColumnWidth);
    tvAppSpecificLogging_->setItemDelegateForColumn(
        ComponentLevel, new LevelComboDelegate(tvAppSpecificLogging_, [this](const QModelIndex& index, int level) {
            LevelChosen(index, level);
        }));
    tvAppSpecificLogging_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                                           QAbstractItemView::EditKeyPressed);
}

void LoggingPage::BindLogFiles(TDataSet& cdsLogging)
{
    auto* model = new DataSetModel(cdsLogging,
                                   {{"", "Name", "Text", "", "Result"}, {"", "Name", "Text", "Edit", "Result"}, {"Group"}, ""},
                                   tvLogFiles_);
    // group rows are taller than file rows
    logFiles_ = new DataSetView(
        tvLogFiles_, model, nullptr,
        {.UniformRows = false,
         .GroupResult = [this](const std::string& group) { return GroupResult(*logGroupResults_, group); }});
    tvLogFiles_->setColumnHidden(LogFileText, true);
    logFiles_->StretchColumn(LogFileName);
    auto* buttons = new ButtonColumnDelegate(tvLogFiles_, {{"Delete", "btn_delete"}, {"Edit", "btn_edit"}},
                                             EditButton, [this](int button) { LogFileButtonClick(button); });
    logFiles_->FixColumn(LogFileButtons, buttons->ColumnWidth());
    logFiles_->FixColumn(LogFileResult, LedColumnWidth);
    tvLogFiles_->setItemDelegateForColumn(LogFileButtons, buttons);
    tvLogFiles_->setItemDelegateForColumn(LogFileResult, new PictureDelegate(tvLogFiles_, LedPictures()));
}

void LoggingPage::ShowLoggingSettings(int level, bool appSpecific)
{
    disconnect(levelChanged_);
    disconnect(switchChanged_);
    cmbLoggingLevel_->setCurrentIndex(cmbLoggingLevel_->findData(level));
    chkAppSpecificLogging_->setChecked(appSpecific);
    levelChanged_ = connect(cmbLoggingLevel_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded(cmbLoggingLevel_, [this, index] { WriteLoggingLevel(cmbLoggingLevel_->itemData(index).toInt()); });
    });
    switchChanged_ = connect(chkAppSpecificLogging_, &QCheckBox::toggled, this, [this](bool on) {
        Guarded(chkAppSpecificLogging_, [on] { WriteAppSpecificLogging(on); });
    });
    componentsFilter_->ResetToSingleCondition(ComponentGroup, QString("Components"),
                                              TFilterCondition::TOperator::Equal);
}

void LoggingPage::LogFileButtonClick(int button)
{
    Guarded(tvLogFiles_, [this, button] {
        TDataSet& cdsLogging = data_->cdsLogging;
        switch (button) {
        case DeleteButton: {
            TFrozenDataSet frozen(cdsLogging);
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
    Guarded(tvAppSpecificLogging_, [this, index, level] {
        TDataSet& checks = data_->cdsHealthCheck;
        const int row = components_->DataRowOf(index);
        if (row < 0)
            return;
        if (row != checks.CurrentRow())
            checks.SetCurrentRow(row);
        SetComponentLevelOfCurrentRow(checks, level);
    });
}

void LoggingPage::Guarded(const QObject* sender, const std::function<void()>& handler)
{
    RunGuarded(sender, *prompt_, handler);
}

} // namespace k4::gui
