#include "widgets/ConditionFilterProxy.h"

#include "framework/QTXExceptions.h"

namespace k4::gui {

void ConditionFilterProxy::ResetToSingleCondition(int column, const QVariant& value, FilterCondition::Comparison op)
{
    conditions_.clear();
    conditions_.push_back({column, op, value});
    invalidateFilter();
}

bool ConditionFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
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
    throw EQTXUnexpectedState();
}

} // namespace k4::gui
