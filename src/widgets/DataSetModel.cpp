/*
 * Presents a DataSet as a Qt item model: a tree with one level of group rows per group field,
 * whose leaves are data rows, and columns mapped to fields. Build lays the whole tree out in
 * nodes_, with node 0 as the root. Each QModelIndex carries its node number as internal id, and
 * nodeOfRow_ maps a data row back to its node. Build sorts row numbers by precomputed numeric
 * keys, skips rows that fail the filter words, and opens group nodes wherever a group key differs
 * from the previous shown row. The model observes the data set. A change of sort, filter, or a
 * group or sort field's value triggers Rebuild, a full reset; other field changes signal only the
 * affected cells.
 */
#include "widgets/DataSetModel.h"

#include "framework/QTXExceptions.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace k4::gui {

namespace {

// Without regard to ASCII case first, then byte by byte, so that texts that
// differ only in case sort next to each other but are not equal.
bool TextBefore(std::string_view a, std::string_view b)
{
    // "abc" before "ABD" since c < d. "Ab" before "ab" since they match without case and "A" (65)
    // is a lower byte than "a" (97). "ab" before "abc" since the shorter one comes first.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(platform::LowerCaseAscii(a[i]));
        const auto y = static_cast<unsigned char>(platform::LowerCaseAscii(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

double Number(const FieldValue& value)
{
    if (const auto* i = std::get_if<int32_t>(&value))
        return *i;
    if (const auto* d = std::get_if<TDateTime>(&value))
        return *d;
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    // Any value not handled above also gets minus infinity, so it sorts before every number.
    return -std::numeric_limits<double>::infinity(); // null comes first
}

// One number per row that orders the rows as the field's values do: the value
// itself for numbers and dates, the rank among the distinct values for texts.
// Equal numbers mean equal values, so groups are runs of equal keys. Reading
// each value once keeps a sort of many rows cheap.
std::vector<double> SortKeys(const DataSet& data, int field)
{
    const auto rows = static_cast<std::size_t>(data.RecordCount());
    std::vector<double> keys(rows);
    // textOf holds each row's text id, or -1 for a row whose key is already a number.
    std::vector<int> textOf(rows, -1);
    // The views point into the data set's own strings, which stay put while this function reads
    // them.
    std::unordered_map<std::string_view, int> ids;
    std::vector<std::string_view> texts;
    for (std::size_t row = 0; row < rows; ++row) {
        const FieldValue& value = data.Value(static_cast<int>(row), field);
        if (const auto* text = std::get_if<std::string>(&value)) {
            // Ids are handed out in first-seen order. Texts "b", "A", "b" get ids 0, 1, 0; sorting
            // puts "A" first, so ranks are 1 for "b" and 0 for "A", and the keys are 1, 0, 1.
            const auto [found, added] = ids.try_emplace(*text, static_cast<int>(texts.size()));
            if (added)
                texts.push_back(*text);
            textOf[row] = found->second;
        } else {
            keys[row] = Number(value);
        }
    }
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&texts](int a, int b) {
        return TextBefore(texts[static_cast<std::size_t>(a)], texts[static_cast<std::size_t>(b)]);
    });
    std::vector<double> rank(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rank[static_cast<std::size_t>(order[i])] = static_cast<double>(i);
    for (std::size_t row = 0; row < rows; ++row)
        if (textOf[row] >= 0)
            keys[row] = rank[static_cast<std::size_t>(textOf[row])];
    return keys;
}

} // namespace

QVariant TypedValue(const FieldValue& value)
{
    // Null gives an invalid QVariant, which EditRole readers can tell apart from zero or empty
    // text.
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

namespace {

// A field's whole text for a hint: its own line ends, none at the end.
QString WholeText(const std::string& text)
{
    // "a\r\nb\r\n" becomes "a\nb".
    QString whole = QString::fromStdString(text).replace("\r\n", "\n");
    while (whole.endsWith('\n'))
        whole.chop(1);
    return whole;
}

} // namespace

QString CellText(const FieldValue& value)
{
    // A date that IsDateSet rejects shows as an empty cell.
    if (const auto* date = std::get_if<TDateTime>(&value); date && !IsDateSet(*date))
        return {};
    return QString::fromStdString(DataSet::ValueText(value));
}

DataSetModel::DataSetModel(DataSet& data, const DataSetLayout& layout, QObject* parent)
    : QAbstractItemModel(parent), data_(data), captions_(layout.Captions),
      descending_(layout.SortOrder == Qt::DescendingOrder)
{
    for (const std::string& name : layout.Columns)
        columnFields_.push_back(name.empty() ? -1 : data_.FieldIndex(name));
    for (const std::string& name : layout.GroupBy)
        groupFields_.push_back(data_.FieldIndex(name));
    if (!layout.SortField.empty())
        sortField_ = data_.FieldIndex(layout.SortField);
    if (!layout.ThenBy.empty())
        thenByField_ = data_.FieldIndex(layout.ThenBy);
    // The tree is built before observing starts, so no notification arrives before nodes_ exists.
    Build();
    data_.AddObserver(this);
}

DataSetModel::~DataSetModel()
{
    // Stops the data set from notifying a destroyed model.
    data_.RemoveObserver(this);
}

int DataSetModel::ColumnOf(std::string_view field) const
{
    const int wanted = data_.FindField(field);
    const auto found = std::find(columnFields_.begin(), columnFields_.end(), wanted);
    // The wanted < 0 check keeps an unknown field from matching the -1 of a column without a
    // field.
    return wanted < 0 || found == columnFields_.end() ? -1 : static_cast<int>(found - columnFields_.begin());
}

int DataSetModel::SortColumn() const
{
    const auto found = std::find(columnFields_.begin(), columnFields_.end(), sortField_);
    // As in ColumnOf, a missing sort field must not match a column without a field.
    return sortField_ < 0 || found == columnFields_.end() ? -1 : static_cast<int>(found - columnFields_.begin());
}

int DataSetModel::DataRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const TreeNode& node = NodeOf(index);
    return node.Group ? -1 : node.Ref;
}

QModelIndex DataSetModel::IndexOfDataRow(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(nodeOfRow_.size()))
        return {};
    const int node = nodeOfRow_[static_cast<std::size_t>(row)];
    if (node < 0) // filtered out
        return {};
    // The index row is the node's position among its siblings, not the data row.
    return createIndex(nodes_[static_cast<std::size_t>(node)].Row, column, static_cast<quintptr>(node));
}

std::vector<QModelIndex> DataSetModel::GroupRows() const
{
    std::vector<QModelIndex> rows;
    // Starts at 1 because node 0 is the root, which is never a row.
    for (std::size_t i = 1; i < nodes_.size(); ++i)
        if (nodes_[i].Group)
            rows.push_back(createIndex(nodes_[i].Row, 0, static_cast<quintptr>(i)));
    return rows;
}

QModelIndex DataSetModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 of a row has children, as Qt's tree convention expects.
    if (row < 0 || column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    // An invalid parent means the root, node 0.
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
    // A top-level row's parent is the root, which Qt represents as an invalid index.
    if (parentNode <= 0)
        return {};
    return createIndex(nodes_[static_cast<std::size_t>(parentNode)].Row, 0, static_cast<quintptr>(parentNode));
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const TreeNode& node = parent.isValid() ? NodeOf(parent) : nodes_.front();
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
    const TreeNode& node = NodeOf(index);
    if (role == GroupRowRole)
        return node.Group;
    if (role == DataRowRole)
        return node.Group ? -1 : node.Ref;
    // A group row answers only these roles, and shows its text in column 0 alone.
    if (node.Group) {
        if (role == GroupResultRole && Filtered() && resultColumn_ >= 0)
            return WorstShownResult(static_cast<int>(index.internalId()));
        return role == Qt::DisplayRole && index.column() == 0
                   ? QVariant(QString::fromStdString(groupTexts_[static_cast<std::size_t>(node.Ref)]))
                   : QVariant();
    }
    const int field = columnFields_[static_cast<std::size_t>(index.column())];
    // A column without a field answers only its accessible text.
    if (field < 0) {
        const auto action = actionNames_.find(index.column());
        return role == Qt::AccessibleTextRole && action != actionNames_.end() ? QVariant(action->second) : QVariant();
    }
    // A hint field set for the column takes precedence; otherwise only first-line columns show
    // their full text as a hint.
    if (role == Qt::ToolTipRole) {
        const auto hint = hintFields_.find(index.column());
        if (hint != hintFields_.end())
            return WholeText(data_.UncutText(node.Ref, hint->second));
        return firstLineColumns_.count(index.column()) ? QVariant(WholeText(data_.UncutText(node.Ref, field)))
                                                       : QVariant();
    }
    if (role == Qt::AccessibleTextRole)
        return ValueText(node.Ref, index.column());
    if (role == Qt::DisplayRole) {
        const auto note = index.column() == notesColumn_ ? rowNotes_.find(node.Ref) : rowNotes_.end();
        const QString text = ShownText(node.Ref, field, index.column());
        // A cell "Failed" with the note "rerun" shows "Failed: rerun".
        return note == rowNotes_.end() ? text : text + ": " + note->second;
    }
    return FieldData(node.Ref, field, role);
}

void DataSetModel::SetRowNotes(int column, std::map<int, QString> notes)
{
    if (notes == rowNotes_ && column == notesColumn_)
        return;
    notesColumn_ = column;
    rowNotes_ = std::move(notes);
    // A change in notes signals DisplayRole for that column without a model reset.
    if (const int rows = rowCount(); rows > 0)
        emit dataChanged(index(0, column), index(rows - 1, column), {Qt::DisplayRole});
}

// What a person reads in a cell: a picture's description, else the text.
QString DataSetModel::ValueText(int row, int column) const
{
    const FieldValue& value = data_.Value(row, columnFields_[static_cast<std::size_t>(column)]);
    const auto pictures = valueTexts_.find(column);
    const PictureEntry* entry =
        pictures != valueTexts_.end() ? FindPicture(*pictures->second, TypedValue(value)) : nullptr;
    return entry ? entry->Description : CellText(value);
}

// What a cell shows: a reason's first line, a placeholder for an empty name.
QString DataSetModel::ShownText(int row, int field, int column) const
{
    QString text = CellText(data_.Value(row, field));
    if (firstLineColumns_.count(column))
        text = text.section(QRegularExpression("[\\r\\n]"), 0, 0);
    if (const auto placeholder = placeholders_.find(column); text.isEmpty() && placeholder != placeholders_.end())
        return placeholder->second;
    return text;
}

QString DataSetModel::RowLine(int row) const
{
    QStringList texts;
    for (const int field : groupFields_)
        texts << QString::fromStdString(data_.Text(row, field));
    for (std::size_t column = 0; column < columnFields_.size(); ++column)
        if (columnFields_[column] >= 0)
            texts << ValueText(row, static_cast<int>(column)).replace("\r\n", "; ").replace('\n', "; ");
    return texts.join('\t');
}

QString DataSetModel::HeaderLine() const
{
    QStringList names;
    const auto fieldName = [this](int field) {
        return QString::fromStdString(data_.Fields()[static_cast<std::size_t>(field)].Name);
    };
    // Names come in the same order as RowLine's values, so the two lines line up.
    for (const int field : groupFields_)
        names << fieldName(field);
    for (std::size_t column = 0; column < columnFields_.size(); ++column) {
        if (columnFields_[column] < 0)
            continue;
        const QString caption = headerData(static_cast<int>(column), Qt::Horizontal).toString();
        names << (caption.isEmpty() ? fieldName(columnFields_[column]) : caption);
    }
    return names.join('\t');
}

void DataSetModel::SetFilterText(const QString& text)
{
    // "  Foo  bar" gives ["foo", "bar"]; an unchanged list returns without a rebuild.
    const QStringList words = text.toLower().split(' ', Qt::SkipEmptyParts);
    if (words == filterWords_)
        return;
    filterWords_ = words;
    Rebuild();
}

bool DataSetModel::Matches(int row) const
{
    if (filterWords_.isEmpty())
        return true;
    QString texts;
    for (const int field : groupFields_)
        texts += QString::fromStdString(data_.Text(row, field)) + '\n';
    for (std::size_t column = 0; column < columnFields_.size(); ++column)
        if (columnFields_[column] >= 0)
            texts += ValueText(row, static_cast<int>(column)) + '\n';
    texts = texts.toLower();
    // Every word must appear somewhere in the row's group values or column texts, without regard
    // to case.
    return std::all_of(filterWords_.begin(), filterWords_.end(),
                       [&texts](const QString& word) { return texts.contains(word); });
}

int DataSetModel::WorstShownResult(int node) const
{
    const int field = columnFields_[static_cast<std::size_t>(resultColumn_)];
    int worst = -1;
    for (const int child : nodes_[static_cast<std::size_t>(node)].Children) {
        const TreeNode& shown = nodes_[static_cast<std::size_t>(child)];
        const auto* result = std::get_if<int32_t>(&data_.Value(shown.Ref, field));
        // Nested groups are searched recursively. A result that is not an int counts as -1, and a
        // group with no shown rows gives -1; child results 0, 2 and null give 2.
        worst = std::max(worst, shown.Group ? WorstShownResult(child) : result ? *result : -1);
    }
    return worst;
}

void DataSetModel::SetValueTexts(int column, const TPictureList& pictures)
{
    // Only the address is stored, so the list must stay alive as long as this model reads it.
    valueTexts_[column] = &pictures;
}

QVariant DataSetModel::FieldData(int row, int field, int role) const
{
    const FieldValue& value = data_.Value(row, field);
    if (role == Qt::DisplayRole)
        return CellText(value);
    if (role == Qt::EditRole)
        return TypedValue(value);
    return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0)
        return {};
    const auto action = actionNames_.find(section);
    // A button column's caption is its header hint.
    if (role == Qt::ToolTipRole && action != actionNames_.end())
        return action->second;
    // the caption as a hint too, for the narrow columns that cut it
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || section >= static_cast<int>(captions_.size()))
        return {};
    return captions_[static_cast<std::size_t>(section)];
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!NodeOf(index).Group) {
        // Only data rows can be edited, and only in editableColumn_.
        flags |= Qt::ItemNeverHasChildren;
        if (index.column() == editableColumn_)
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    // Out-of-range and field-less columns are ignored, so sorting on a button column changes
    // nothing.
    if (column < 0 || column >= columnCount() || columnFields_[static_cast<std::size_t>(column)] < 0)
        return;
    // Replaces the sort field and direction; the secondary sort field is kept.
    sortField_ = columnFields_[static_cast<std::size_t>(column)];
    descending_ = order == Qt::DescendingOrder;
    Rebuild();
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
    // A new value in a sort or group field can move the row to another group or position, so the
    // whole tree is rebuilt.
    if (IsLayoutField(field)) {
        Rebuild();
        return;
    }
    // Every column showing the field is signalled; rows that are filtered out have no index and
    // are skipped.
    for (std::size_t column = 0; column < columnFields_.size(); ++column) {
        if (columnFields_[column] != field)
            continue;
        const QModelIndex cell = IndexOfDataRow(row, static_cast<int>(column));
        if (cell.isValid())
            emit dataChanged(cell, cell);
    }
}

void DataSetModel::CurrentChanged(int row)
{
    emit CurrentRowChanged(row);
}

void DataSetModel::Rebuild()
{
    // Indexes carry node numbers that Build renumbers, so views must drop them through a reset.
    beginResetModel();
    Build();
    endResetModel();
}

void DataSetModel::Build()
{
    nodes_.clear();
    groupTexts_.clear();
    // Rows that are filtered out keep -1 here.
    nodeOfRow_.assign(static_cast<std::size_t>(data_.RecordCount()), -1);
    // One node per row plus the root; group nodes may still grow it.
    nodes_.reserve(nodeOfRow_.size() + 1);
    nodes_.emplace_back(); // the root
    std::vector<std::vector<double>> groupKeys;
    for (const int field : groupFields_)
        groupKeys.push_back(SortKeys(data_, field));
    std::vector<int> openGroups; // one per level, outer first
    int previous = -1;
    shownRows_ = 0;
    for (const int row : SortedRows(groupKeys)) {
        if (!Matches(row))
            continue;
        ++shownRows_;
        std::size_t level = 0;
        // Group keys of the previous shown row and this row are compared level by level; the first
        // difference closes that level and every level inside it. With previous (A, x) and row (A,
        // y), level 0 matches, so the group "y" opens under A. Since openGroups starts empty,
        // previous = -1 is never used as an index.
        while (level < openGroups.size() &&
               groupKeys[level][static_cast<std::size_t>(previous)] == groupKeys[level][static_cast<std::size_t>(row)])
            ++level;
        openGroups.resize(level);
        while (openGroups.size() < groupFields_.size()) {
            // A group's text comes from the first row shown in it.
            groupTexts_.push_back(data_.Text(row, groupFields_[openGroups.size()]));
            const int parent = openGroups.empty() ? 0 : openGroups.back();
            openGroups.push_back(AddNode(parent, static_cast<int>(groupTexts_.size()) - 1, true));
        }
        nodeOfRow_[static_cast<std::size_t>(row)] = AddNode(openGroups.empty() ? 0 : openGroups.back(), row, false);
        previous = row;
    }
}

// Groups ascending by their values, rows within a group by the sort field;
// equal rows keep the data set's order. One stable sort per key, the last
// key first, compares single numbers: cheaper than one sort comparing all.
std::vector<int> DataSetModel::SortedRows(const std::vector<std::vector<double>>& groupKeys) const
{
    std::vector<int> rows(static_cast<std::size_t>(data_.RecordCount()));
    std::iota(rows.begin(), rows.end(), 0);
    const auto sortBy = [&rows](const std::vector<double>& keys, bool descending) {
        std::stable_sort(rows.begin(), rows.end(), [&keys, descending](int a, int b) {
            const double x = keys[static_cast<std::size_t>(a)];
            const double y = keys[static_cast<std::size_t>(b)];
            return descending ? y < x : x < y;
        });
    };
    // Stable sorts run from the least significant key to the most: the secondary field, then the
    // sort field, then group levels from innermost to outermost. Each sort keeps the previous
    // order among equal keys. Only the sort field can be descending.
    if (thenByField_ >= 0)
        sortBy(SortKeys(data_, thenByField_), false);
    if (sortField_ >= 0)
        sortBy(SortKeys(data_, sortField_), descending_);
    for (std::size_t level = groupKeys.size(); level-- > 0;)
        sortBy(groupKeys[level], false);
    return rows;
}

int DataSetModel::AddNode(int parent, int ref, bool group)
{
    const int node = static_cast<int>(nodes_.size());
    // The new node goes into the parent's Children before nodes_ grows. Pushing onto nodes_ first
    // could reallocate it and leave siblings dangling.
    std::vector<int>& siblings = nodes_[static_cast<std::size_t>(parent)].Children;
    const int row = static_cast<int>(siblings.size());
    siblings.push_back(node);
    nodes_.push_back(TreeNode{parent, row, ref, group, {}});
    return node;
}

const DataSetModel::TreeNode& DataSetModel::NodeOf(const QModelIndex& index) const
{
    // The internal id is always a node number set by createIndex in this model.
    return nodes_[static_cast<std::size_t>(index.internalId())];
}

bool DataSetModel::IsLayoutField(int field) const
{
    // Only the sort and group fields decide where a row goes, so only they force a rebuild.
    return field == sortField_ || std::find(groupFields_.begin(), groupFields_.end(), field) != groupFields_.end();
}

} // namespace k4::gui
