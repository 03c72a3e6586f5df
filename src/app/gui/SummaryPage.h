#pragma once
// The Problems page: four boxes, each listing the rows of one data set whose
// result is above OK.
#include "app/Dashboard.h"

#include <QWidget>

#include <array>
#include <string>

class QTreeView;

namespace k4::gui {

class ConditionFilterProxy;
class DataSetView;

class SummaryPage : public QWidget {
    Q_OBJECT
public:
    explicit SummaryPage(QWidget* parent);

    void Bind(TdataK4Support& data);
    // Removes every condition of the summary's filter and adds "result > 0".
    void ResetFilter(TSummary summary);
    ConditionFilterProxy* Filter(TSummary summary) const;
    QTreeView* View(TSummary summary) const;

private:
    struct TSummaryView {
        QTreeView* View = nullptr;
        ConditionFilterProxy* Filter = nullptr;
        DataSetView* Binding = nullptr;
    };
    void BindSummary(TSummary summary, TDataSet& data, const std::vector<std::string>& columns,
                     const std::string& sortField);
    TSummaryView& Summary(TSummary summary) { return views_[static_cast<std::size_t>(summary)]; }
    const TSummaryView& Summary(TSummary summary) const { return views_[static_cast<std::size_t>(summary)]; }

    std::array<TSummaryView, 4> views_;
};

} // namespace k4::gui
