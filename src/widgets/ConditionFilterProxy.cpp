/*
 * Accepts a source row only when its data row is not in hiddenRows_ and it meets every condition,
 * tested on the EditRole value. After each change, invalidateFilter makes the proxy run
 * filterAcceptsRow again over all rows. With no conditions and no hidden rows, every row shows.
 */
#include "widgets/ConditionFilterProxy.h"

#include "framework/QTXExceptions.h"
#include "widgets/DataSetModel.h"

namespace k4::gui {

void ConditionFilterProxy::ResetToSingleCondition(int column, const QVariant& value, FilterCondition::Comparison op)
{
    conditions_.clear();
    conditions_.push_back({column, op, value});
    invalidateFilter();
}

void ConditionFilterProxy::HideDataRows(std::set<int> rows)
{
    // An unchanged set returns early and skips a full refilter.
    if (rows == hiddenRows_)
        return;
    hiddenRows_ = std::move(rows);
    invalidateFilter();
}

bool ConditionFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The data row is read from column 0 through DataRowRole. Group rows answer -1, and a row
    // without the role reads as 0.
    if (!hiddenRows_.empty() &&
        hiddenRows_.count(sourceModel()->index(sourceRow, 0, sourceParent).data(DataRowRole).toInt()) != 0)
        return false;
    // The first failing condition rejects the row, so the conditions combine as AND.
    for (const FilterCondition& condition : conditions_)
        if (!Meets(condition, sourceRow, sourceParent))
            return false;
    return true;
}

bool ConditionFilterProxy::Meets(const FilterCondition& condition, int sourceRow, const QModelIndex& sourceParent) const
{
    const QVariant value = sourceModel()->index(sourceRow, condition.Column, sourceParent).data(Qt::EditRole);
    if (!value.isValid())
        return false; // a null value meets no condition
    switch (condition.Op) {
    case FilterCondition::Comparison::Greater:
        return QVariant::compare(value, condition.Value) == QPartialOrdering::Greater;
    case FilterCondition::Comparison::Equal:
        return QVariant::compare(value, condition.Value) == QPartialOrdering::Equivalent;
    }
    // Reached only for a Comparison value outside the two listed cases.
    throw EQTXUnexpectedState();
}

} // namespace k4::gui
