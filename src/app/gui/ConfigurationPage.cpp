#include "app/gui/ConfigurationPage.h"

#include "widgets/DataSetView.h"
#include "widgets/PictureDelegate.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {

constexpr int LedColumnWidth = 26;
enum TColumn { TreeColumn, NameColumn, TextColumn, ResultColumn };

QLineEdit* NewReadOnlyBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

ConfigurationPage::ConfigurationPage(QWidget* parent) : QWidget(parent)
{
    auto* requirements = new QGroupBox("Requirements", this);
    tvHealthCheckStandard_ = NewGridView(requirements, "grdHealthCheck", "tvHealthCheckStandard");
    auto* requirementsLayout = new QVBoxLayout(requirements);
    requirementsLayout->setContentsMargins(6, 4, 6, 6);
    requirementsLayout->addWidget(tvHealthCheckStandard_->parentWidget());

    auto* system = new QGroupBox("System", this);
    edtUserName_ = NewReadOnlyBox(system, "edtUserName");
    edtComputerName_ = NewReadOnlyBox(system, "edtComputerName");
    edtOS_ = NewReadOnlyBox(system, "edtOS");
    auto* systemLayout = new QFormLayout(system);
    systemLayout->setContentsMargins(8, 4, 8, 8);
    systemLayout->setLabelAlignment(Qt::AlignLeft);
    systemLayout->addRow("Username", edtUserName_);
    systemLayout->addRow("ComputerName", edtComputerName_);
    systemLayout->addRow("OS", edtOS_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(requirements, 1);
    layout->addWidget(system);
}

void ConfigurationPage::Bind(TdataK4Support& data, TDashboard& dashboard)
{
    auto* model = new DataSetModel(data.cdsHealthCheck,
                                   {{"", "TestName", "TestResultText", "TestResult"}, {}, {"TestGroup"}, "TestName"},
                                   tvHealthCheckStandard_);
    binding_ = new DataSetView(
        tvHealthCheckStandard_, model, nullptr,
        {.WrapRows = true,
         .GroupResult = [&dashboard](const std::string& group) { return dashboard.CheckGroupResult(group); }});
    binding_->StretchColumn(NameColumn);
    binding_->StretchColumn(TextColumn);
    binding_->FixColumn(ResultColumn, LedColumnWidth);
    tvHealthCheckStandard_->setItemDelegateForColumn(ResultColumn,
                                                     new PictureDelegate(tvHealthCheckStandard_, LedPictures()));
}

void ConfigurationPage::ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os)
{
    edtUserName_->setText(QString::fromStdString(user));
    edtComputerName_->setText(QString::fromStdString(computer));
    edtOS_->setText(QString::fromStdString(os));
}

} // namespace k4::gui
