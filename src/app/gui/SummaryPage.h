#pragma once
// The Problems page: four boxes, each listing the rows of one data set whose
// result is above OK.
#include "app/Dashboard.h"
#include "widgets/RowPreview.h"

#include <QWidget>

#include <array>
#include <map>
#include <string>

class QLabel;
class QTreeView;

namespace k4::gui {

class ConditionFilterProxy;
class DataSetModel;
class DataSetView;
class GridView;

class SummaryPage : public QWidget {
    Q_OBJECT
public:
    explicit SummaryPage(QWidget* parent);

    void Bind(TdataK4Support& data);
    // Removes every condition of the summary's filter and adds "result > 0".
    void ResetFilter(DataSetId summary);
    // The verdict line: the rows of every page by result, as the report counts
    // them, and when they were read.
    void ShowVerdict(TDateTime checked);
    // After the summary's step ran: an empty box means that nothing is wrong.
    void ExplainEmpty(DataSetId summary);
    ConditionFilterProxy* Filter(DataSetId summary) const;
    QTreeView* View(DataSetId summary) const;

signals:
    // A row was double-clicked or Enter pressed on it: the data set row.
    void RowOpened(DataSetId summary, int row);

private:
    struct SummaryView {
        GridView* View = nullptr;
        ConditionFilterProxy* Filter = nullptr;
        DataSetView* Binding = nullptr;
        DataSetModel* Model = nullptr;
    };
    void BindSummary(DataSetId summary, DataSet& data, const std::vector<std::string>& columns,
                     const std::string& thenBy, std::vector<PreviewField> preview);
    // A missing key's row says which rules follow from it; those rules leave
    // the Events box. Again whenever either data set changes.
    void LinkSharedCauses();
    SummaryView& Summary(DataSetId summary) { return views_[static_cast<std::size_t>(summary)]; }
    const SummaryView& Summary(DataSetId summary) const { return views_[static_cast<std::size_t>(summary)]; }

    std::array<SummaryView, 4> views_;
    QLabel* verdict_;
    RowPreview* preview_;
    TdataK4Support* data_ = nullptr;
    std::map<int, std::string> followerNames_; // by key row: the rules a missing key fails
    bool eventsChecked_ = false;               // "No problems found" may be said of the Events box
};

} // namespace k4::gui
