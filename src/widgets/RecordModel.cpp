#include "widgets/RecordModel.h"

#include "widgets/DataSetModel.h"

namespace k4::gui {

namespace {
enum TColumn { CaptionColumn, ValueColumn, ColumnCount };
}

RecordModel::RecordModel(DataSet& data, const std::vector<DetailField>& fields, QObject* parent)
    : QAbstractTableModel(parent), data_(data), details_(fields)
{
    for (const DetailField& detail : fields)
        fields_.push_back(data_.FieldIndex(detail.Field));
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
    const DetailField& detail = details_[static_cast<std::size_t>(index.row())];
    if (index.column() == CaptionColumn)
        return detail.Label;
    const int row = data_.CurrentRow();
    if (row < 0)
        return QString();
    const FieldValue& value = data_.Value(row, fields_[static_cast<std::size_t>(index.row())]);
    const PictureEntry* picture = detail.Pictures ? FindPicture(*detail.Pictures, TypedValue(value)) : nullptr;
    return picture ? picture->Description : CellText(value);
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
