#include "app/gui/DataSetModel.h"

#include "framework/QTXExceptions.h"

#include <algorithm>
#include <numeric>

namespace k4::gui {

namespace {

int Sign(auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Without regard to ASCII case first, then byte by byte, so that texts that
// differ only in case sort next to each other but are not equal.
int CompareText(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]);
        const char y = Lower(b[i]);
        if (x != y)
            return Sign(static_cast<unsigned char>(x), static_cast<unsigned char>(y));
    }
    if (a.size() != b.size())
        return Sign(a.size(), b.size());
    return Sign(a.compare(b), 0);
}

double Number(const TFieldValue& value)
{
    if (const auto* i = std::get_if<int32_t>(&value))
        return *i;
    if (const auto* d = std::get_if<TDateTime>(&value))
        return *d;
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    return 0;
}

// Nulls first, then by value.
int CompareValues(const TFieldValue& a, const TFieldValue& b)
{
    const bool aNull = std::holds_alternative<std::monostate>(a);
    const bool bNull = std::holds_alternative<std::monostate>(b);
    if (aNull || bNull)
        return Sign(!aNull, !bNull);
    const auto* aText = std::get_if<std::string>(&a);
    const auto* bText = std::get_if<std::string>(&b);
    if (aText && bText)
        return CompareText(*aText, *bText);
    return Sign(Number(a), Number(b));
}

QVariant TypedValue(const TFieldValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    if (const auto* i = std::get_if<int32_t>(&value))
        return *i;
    if (const auto* d = std::get_if<TDateTime>(&value))
        return *d;
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    return {};
}

} // namespace

QString CellText(const TFieldValue& value)
{
    if (const auto* date = std::get_if<TDateTime>(&value); date && !IsDateSet(*date))
        return {};
    return QString::fromStdString(TDataSet::ValueText(value));
}

DataSetModel::DataSetModel(TDataSet& data, const TDataSetLayout& layout, QObject* parent)
    : QAbstractItemModel(parent), data_(data), captions_(layout.Captions), descending_(layout.SortOrder == Qt::DescendingOrder)
{
    for (const std::string& name : layout.Columns)
        columnFields_.push_back(name.empty() ? -1 : data_.FieldIndex(name));
    for (const std::string& name : layout.GroupBy)
        groupFields_.push_back(data_.FieldIndex(name));
    if (!layout.SortField.empty())
        sortField_ = data_.FieldIndex(layout.SortField);
    Build();
    data_.AddObserver(this);
}

DataSetModel::~DataSetModel()
{
    data_.RemoveObserver(this);
}

int DataSetModel::ColumnOf(std::string_view field) const
{
    const int wanted = data_.FindField(field);
    const auto found = std::find(columnFields_.begin(), columnFields_.end(), wanted);
    return wanted < 0 || found == columnFields_.end() ? -1 : static_cast<int>(found - columnFields_.begin());
}

int DataSetModel::DataRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const TNode& node = NodeOf(index);
    return node.Group ? -1 : node.Ref;
}

QModelIndex DataSetModel::IndexOfDataRow(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(nodeOfRow_.size()))
        return {};
    const int node = nodeOfRow_[static_cast<std::size_t>(row)];
    return createIndex(nodes_[static_cast<std::size_t>(node)].Row, column, static_cast<quintptr>(node));
}

std::vector<QModelIndex> DataSetModel::GroupRows() const
{
    std::vector<QModelIndex> rows;
    for (std::size_t i = 1; i < nodes_.size(); ++i)
        if (nodes_[i].Group)
            rows.push_back(createIndex(nodes_[i].Row, 0, static_cast<quintptr>(i)));
    return rows;
}

QModelIndex DataSetModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    const int parentNode = parent.isValid() ? static_cast<int>(parent.internalId()) : 0;
    const std::vector<int>& children = nodes_[static_cast<std::size_t>(parentNode)].Children;
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex DataSetModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int parentNode = NodeOf(child).Parent;
    if (parentNode <= 0)
        return {};
    return createIndex(nodes_[static_cast<std::size_t>(parentNode)].Row, 0, static_cast<quintptr>(parentNode));
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const TNode& node = parent.isValid() ? NodeOf(parent) : nodes_.front();
    return static_cast<int>(node.Children.size());
}

int DataSetModel::columnCount(const QModelIndex&) const
{
    return static_cast<int>(columnFields_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TNode& node = NodeOf(index);
    if (role == GroupRowRole)
        return node.Group;
    if (role == DataRowRole)
        return node.Group ? -1 : node.Ref;
    if (node.Group)
        return role == Qt::DisplayRole && index.column() == 0
                   ? QVariant(QString::fromStdString(groupTexts_[static_cast<std::size_t>(node.Ref)]))
                   : QVariant();
    const int field = columnFields_[static_cast<std::size_t>(index.column())];
    return field < 0 ? QVariant() : FieldData(node.Ref, field, role);
}

QVariant DataSetModel::FieldData(int row, int field, int role) const
{
    const TFieldValue& value = data_.Value(row, field);
    if (role == Qt::DisplayRole)
        return CellText(value);
    if (role == Qt::EditRole)
        return TypedValue(value);
    return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(captions_.size()))
        return {};
    return captions_[static_cast<std::size_t>(section)];
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!NodeOf(index).Group) {
        flags |= Qt::ItemNeverHasChildren;
        if (index.column() == editableColumn_)
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

void DataSetModel::DataChanged()
{
    Rebuild();
}

// Rows come one at a time only outside a freeze, which is rare and small.
void DataSetModel::RowInserted(int)
{
    Rebuild();
}

void DataSetModel::FieldChanged(int row, int field)
{
    if (IsLayoutField(field)) {
        Rebuild();
        return;
    }
    for (std::size_t column = 0; column < columnFields_.size(); ++column) {
        if (columnFields_[column] != field)
            continue;
        const QModelIndex cell = IndexOfDataRow(row, static_cast<int>(column));
        emit dataChanged(cell, cell);
    }
}

void DataSetModel::CurrentChanged(int row)
{
    emit CurrentRowChanged(row);
}

void DataSetModel::Rebuild()
{
    beginResetModel();
    Build();
    endResetModel();
}

void DataSetModel::Build()
{
    nodes_.clear();
    groupTexts_.clear();
    nodeOfRow_.assign(static_cast<std::size_t>(data_.RecordCount()), -1);
    nodes_.reserve(nodeOfRow_.size() + 1);
    nodes_.emplace_back(); // the root
    std::vector<int> openGroups; // one per level, outer first
    int previous = -1;
    for (const int row : SortedRows()) {
        std::size_t level = 0;
        while (level < openGroups.size() &&
               data_.Value(previous, groupFields_[level]) == data_.Value(row, groupFields_[level]))
            ++level;
        openGroups.resize(level);
        while (openGroups.size() < groupFields_.size()) {
            groupTexts_.push_back(data_.Text(row, groupFields_[openGroups.size()]));
            const int parent = openGroups.empty() ? 0 : openGroups.back();
            openGroups.push_back(AddNode(parent, static_cast<int>(groupTexts_.size()) - 1, true));
        }
        nodeOfRow_[static_cast<std::size_t>(row)] = AddNode(openGroups.empty() ? 0 : openGroups.back(), row, false);
        previous = row;
    }
}

// Groups ascending by their values, rows within a group by the sort field;
// equal rows keep the data set's order.
std::vector<int> DataSetModel::SortedRows() const
{
    std::vector<int> rows(static_cast<std::size_t>(data_.RecordCount()));
    std::iota(rows.begin(), rows.end(), 0);
    if (groupFields_.empty() && sortField_ < 0)
        return rows;
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        for (const int field : groupFields_)
            if (const int c = CompareValues(data_.Value(a, field), data_.Value(b, field)))
                return c < 0;
        if (sortField_ < 0)
            return false;
        const int c = CompareValues(data_.Value(a, sortField_), data_.Value(b, sortField_));
        return descending_ ? c > 0 : c < 0;
    });
    return rows;
}

int DataSetModel::AddNode(int parent, int ref, bool group)
{
    const int node = static_cast<int>(nodes_.size());
    std::vector<int>& siblings = nodes_[static_cast<std::size_t>(parent)].Children;
    const int row = static_cast<int>(siblings.size());
    siblings.push_back(node);
    nodes_.push_back(TNode{parent, row, ref, group, {}});
    return node;
}

const DataSetModel::TNode& DataSetModel::NodeOf(const QModelIndex& index) const
{
    return nodes_[static_cast<std::size_t>(index.internalId())];
}

bool DataSetModel::IsLayoutField(int field) const
{
    return field == sortField_ || std::find(groupFields_.begin(), groupFields_.end(), field) != groupFields_.end();
}

} // namespace k4::gui
