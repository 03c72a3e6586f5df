#pragma once
// The Configuration page: the requirement and key rows grouped by their group,
// and the "System" box with user, computer and operating system.
#include "app/Dashboard.h"
#include "widgets/RowPreview.h"

#include <QWidget>

class QLineEdit;
class QTreeView;

namespace k4::gui {

class DataSetView;
class GridFilterBox;
class GridView;

// A requirement row's whole texts, on its page and in the Problems page.
std::vector<PreviewField> RequirementPreview();

class ConfigurationPage : public QWidget {
    Q_OBJECT
public:
    explicit ConfigurationPage(QWidget* parent);

    void Bind(TdataK4Support& data, Dashboard& dashboard);
    void ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os);

    DataSetView* Binding() const { return binding_; }
    GridFilterBox* Filter() const { return filter_; }

private:
    GridFilterBox* filter_;
    GridView* healthCheckView_;
    QLineEdit* userNameBox_;
    QLineEdit* computerNameBox_;
    QLineEdit* operatingSystemBox_;
    DataSetView* binding_ = nullptr;
    RowPreview* preview_;
};

} // namespace k4::gui
