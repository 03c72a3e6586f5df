#pragma once
// A filter over a flat model: a row shows when it meets every condition. The
// summary views hold "result > 0", the components grid "TestGroup = Components".
#include <QSortFilterProxyModel>

#include <set>
#include <vector>

namespace k4::gui {

struct FilterCondition {
    enum class Comparison { Greater, Equal };
    int Column;
    Comparison Op;
    QVariant Value;
};

class ConditionFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Removes every condition and adds the one given.
    void ResetToSingleCondition(int column, const QVariant& value,
                                FilterCondition::Comparison op = FilterCondition::Comparison::Greater);
    int ConditionCount() const { return static_cast<int>(conditions_.size()); }
    // Data set rows shown elsewhere, whatever the conditions say.
    void HideDataRows(std::set<int> rows);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool Meets(const FilterCondition& condition, int sourceRow, const QModelIndex& sourceParent) const;

    std::vector<FilterCondition> conditions_;
    std::set<int> hiddenRows_;
};

} // namespace k4::gui
