#include "widgets/RecordModel.h"

#include "widgets/DataSetModel.h"

namespace k4::gui {

namespace {
enum TColumn { CaptionColumn, ValueColumn, ColumnCount };
}

RecordModel::RecordModel(DataSet& data, const std::vector<std::string>& fields, QObject* parent)
    : QAbstractTableModel(parent), data_(data)
{
    for (const std::string& name : fields)
        fields_.push_back(data_.FieldIndex(name));
    data_.AddObserver(this);
}

RecordModel::~RecordModel()
{
    data_.RemoveObserver(this);
}

QString RecordModel::Text(std::string_view field) const
{
    return data_.CurrentRow() < 0 ? QString() : QString::fromStdString(data_.AsString(field));
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

int RecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const int field = fields_[static_cast<std::size_t>(index.row())];
    if (index.column() == CaptionColumn)
        return QString::fromStdString(data_.Fields()[static_cast<std::size_t>(field)].Name);
    const int row = data_.CurrentRow();
    return row < 0 ? QString() : CellText(data_.Value(row, field));
}

void RecordModel::FieldChanged(int row, int)
{
    if (row == data_.CurrentRow())
        ValuesChanged();
}

void RecordModel::ValuesChanged()
{
    if (!fields_.empty())
        emit dataChanged(index(0, ValueColumn), index(static_cast<int>(fields_.size()) - 1, ValueColumn));
    emit RecordChanged();
}

} // namespace k4::gui
