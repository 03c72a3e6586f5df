#pragma once
// A filter over a flat model: a row shows when it meets every condition. The
// summary views hold "result > 0", the components grid "TestGroup = Components".
#include <QSortFilterProxyModel>

#include <vector>

namespace k4::gui {

struct TFilterCondition {
    enum class TOperator { Greater, Equal };
    int Column;
    TOperator Operator;
    QVariant Value;
};

class ConditionFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Removes every condition and adds the one given.
    void ResetToSingleCondition(int column, const QVariant& value,
                                TFilterCondition::TOperator op = TFilterCondition::TOperator::Greater);
    int ConditionCount() const { return static_cast<int>(conditions_.size()); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool Meets(const TFilterCondition& condition, int sourceRow, const QModelIndex& sourceParent) const;

    std::vector<TFilterCondition> conditions_;
};

} // namespace k4::gui
