#pragma once
// An item model over one data set: flat, or grouped by one or more fields with
// the rows of each group sorted by one field. The whole tree is built once per
// change of the rows, so that a refill of any size costs one sort.
#include "model/DataSet.h"
#include "widgets/Pictures.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace k4::gui {

enum DataRole {
    GroupRowRole = Qt::UserRole + 1, // true on a group row
    DataRowRole,                     // the data set row, -1 on a group row
    GroupResultRole,                 // on a filtered group row: the worst result of the rows it shows
};

// A grouped layout starts with a column bound to no field: the tree's
// indentation, where group rows start and their expand buttons sit. Columns
// bound to no field also hold row buttons.
struct DataSetLayout {
    std::vector<std::string> Columns = {}; // field names; "" for a column bound to no field
    std::vector<QString> Captions = {};    // column captions, where the grid shows them
    std::vector<std::string> GroupBy = {}; // outer level first
    std::string SortField = {};            // within a group; empty keeps the data set's order
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    std::string ThenBy = {}; // orders rows equal in the sort field, ascending
};

// The text a grid shows for a value: its text form, and nothing for a date that
// is not set.
QString CellText(const FieldValue& value);
// A value as a variant of its own type; invalid for null.
QVariant TypedValue(const FieldValue& value);

class DataSetModel : public QAbstractItemModel, private IDataSetObserver {
    Q_OBJECT
public:
    DataSetModel(DataSet& data, const DataSetLayout& layout, QObject* parent = nullptr);
    ~DataSetModel() override;

    DataSet& Rows() const { return data_; }
    bool Grouped() const { return !groupFields_.empty(); }
    int GroupLevels() const { return static_cast<int>(groupFields_.size()); }
    int ColumnOf(std::string_view field) const; // -1 when not a column
    int SortColumn() const;                     // -1 when the rows keep the data set's order
    Qt::SortOrder SortOrder() const { return descending_ ? Qt::DescendingOrder : Qt::AscendingOrder; }
    // The one column whose editor the user may open; the editor writes through
    // the data set, never through the model.
    void SetEditableColumn(int column) { editableColumn_ = column; }
    // A column whose values a grid draws as pictures: accessibility tools read
    // the pictures' descriptions ("OK", not 0).
    void SetValueTexts(int column, const TPictureList& pictures);
    // A column whose hint is another field's whole text (a log file's path, or
    // the reason beside a light).
    void SetHintField(int column, int field) { hintFields_[column] = field; }
    // A column of reasons: its cell shows the first line, its hint the whole.
    void SetFirstLineColumn(int column) { firstLineColumns_.insert(column); }
    // Words added to a column's text in some data set rows, until the next
    // call (a summary's "2 rules follow from it").
    void SetRowNotes(int column, std::map<int, QString> notes);
    // What a column shows for an empty text ("(no name)").
    void SetPlaceholder(int column, const QString& text) { placeholders_[column] = text; }
    // A column bound to no field whose cells stand for one action: accessibility
    // tools read its name ("Send test") in every data row.
    void SetActionColumn(int column, const QString& action) { actionNames_[column] = action; }
    // The column whose values are results (LED pictures): a filtered group's
    // result is the worst of the rows it shows.
    void SetResultColumn(int column) { resultColumn_ = column; }

    // Shows only the rows whose texts (columns, hidden ones too, and groups)
    // contain every word of the text, in any case; an empty text shows all.
    void SetFilterText(const QString& text);
    bool Filtered() const { return !filterWords_.isEmpty(); }
    int ShownRowCount() const { return shownRows_; }
    // A data row as one line for the clipboard: its groups' values, then its
    // columns' texts (pictures as their descriptions), tab-separated.
    QString RowLine(int row) const;
    // The names of RowLine's texts, as the line above the rows: a column's
    // caption, else its field's name.
    QString HeaderLine() const;

    int DataRow(const QModelIndex& index) const; // -1 for group rows and invalid
    QModelIndex IndexOfDataRow(int row, int column = 0) const;
    std::vector<QModelIndex> GroupRows() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the rows within their groups by the column; a column bound to no
    // field leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void CurrentRowChanged(int row);

private:
    struct TreeNode {
        int Parent = -1; // node index; node 0 is the root
        int Row = 0;     // position among the parent's children
        int Ref = -1;    // data set row, or for a group the index of its text
        bool Group = false;
        std::vector<int> Children;
    };

    void DataChanged() override;
    void RowInserted(int row) override;
    void FieldChanged(int row, int field) override;
    void CurrentChanged(int row) override;

    void Rebuild();
    void Build();
    std::vector<int> SortedRows(const std::vector<std::vector<double>>& groupKeys) const;
    int AddNode(int parent, int ref, bool group);
    const TreeNode& NodeOf(const QModelIndex& index) const;
    QVariant FieldData(int row, int field, int role) const;
    QString ShownText(int row, int field, int column) const;
    bool IsLayoutField(int field) const;
    QString ValueText(int row, int column) const;
    bool Matches(int row) const;
    int WorstShownResult(int node) const;

    DataSet& data_;
    std::vector<int> columnFields_;
    std::vector<QString> captions_;
    std::vector<int> groupFields_;
    int sortField_ = -1;
    int thenByField_ = -1;
    bool descending_ = false;
    std::map<int, const TPictureList*> valueTexts_; // by column
    std::map<int, int> hintFields_;                 // by column
    std::set<int> firstLineColumns_;
    std::map<int, QString> placeholders_; // by column
    int notesColumn_ = -1;
    std::map<int, QString> rowNotes_;    // by data set row
    std::map<int, QString> actionNames_; // by column
    int editableColumn_ = -1;
    int resultColumn_ = -1;
    QStringList filterWords_;
    int shownRows_ = 0;

    std::vector<TreeNode> nodes_;
    std::vector<int> nodeOfRow_;
    std::vector<std::string> groupTexts_;
};

} // namespace k4::gui
