#include "app/gui/ConfigurationPage.h"

#include "widgets/DataSetView.h"
#include "widgets/GridFilterBox.h"
#include "widgets/GridView.h"
#include "widgets/PictureDelegate.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {

constexpr int LedColumnWidth = 26;
enum TColumn { TreeColumn, NameColumn, TextColumn, AdviceColumn, ResultColumn };

QLineEdit* NewReadOnlyBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

std::vector<PreviewField> RequirementPreview()
{
    return {{"Requirement", "TestName"}, {"Found", "TestResultText"}, {"What to do", "Resolution"}};
}

ConfigurationPage::ConfigurationPage(QWidget* parent) : QWidget(parent)
{
    auto* requirements = new QGroupBox("Requirements", this);
    filter_ = new GridFilterBox(requirements, "edtFilterHealthCheck");
    healthCheckView_ = NewGridView(requirements, "grdHealthCheck", "tvHealthCheckStandard");
    auto* requirementsLayout = new QVBoxLayout(requirements);
    requirementsLayout->setContentsMargins(6, 4, 6, 6);
    requirementsLayout->addWidget(filter_);
    requirementsLayout->addWidget(healthCheckView_->parentWidget(), 1);
    preview_ = new RowPreview(requirements, "prvHealthCheck", RequirementPreview());
    requirementsLayout->addWidget(preview_);

    auto* system = new QGroupBox("System", this);
    userNameBox_ = NewReadOnlyBox(system, "edtUserName");
    computerNameBox_ = NewReadOnlyBox(system, "edtComputerName");
    operatingSystemBox_ = NewReadOnlyBox(system, "edtOS");
    auto* systemLayout = new QFormLayout(system);
    systemLayout->setContentsMargins(8, 4, 8, 8);
    systemLayout->setLabelAlignment(Qt::AlignLeft);
    systemLayout->addRow("Username", userNameBox_);
    systemLayout->addRow("ComputerName", computerNameBox_);
    systemLayout->addRow("OS", operatingSystemBox_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(requirements, 1);
    layout->addWidget(system);
}

void ConfigurationPage::Bind(TdataK4Support& data, Dashboard& dashboard)
{
    auto* model = new DataSetModel(data.cdsHealthCheck,
                                   {{"", "TestName", "TestResultText", "Resolution", "TestResult"},
                                    {"", "Requirement", "Found", "Advice", "Result"},
                                    {"TestGroup"},
                                    "TestName"},
                                   healthCheckView_);
    model->SetResultColumn(ResultColumn);
    binding_ =
        new DataSetView(healthCheckView_, model, nullptr,
                        {.Headers = true, .WrapRows = true, .GroupResult = [&dashboard](const std::string& group) {
                             return dashboard.CheckGroupResult(group);
                         }});
    binding_->StretchColumn(NameColumn);
    binding_->StretchColumn(TextColumn);
    // What to do about a row above OK: the checks file's action, which a passed
    // check does not keep.
    binding_->StretchColumn(AdviceColumn);
    binding_->FixColumn(ResultColumn, LedColumnWidth);
    healthCheckView_->setItemDelegateForColumn(ResultColumn, new PictureDelegate(healthCheckView_, LedPictures()));
    model->SetValueTexts(ResultColumn, LedPictures());
    filter_->Attach(healthCheckView_);
    preview_->Follow(model);
}

void ConfigurationPage::ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os)
{
    userNameBox_->setText(QString::fromStdString(user));
    computerNameBox_->setText(QString::fromStdString(computer));
    operatingSystemBox_->setText(QString::fromStdString(os));
}

} // namespace k4::gui
