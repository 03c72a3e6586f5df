#include "widgets/GridAccessible.h"

#include "widgets/ButtonColumnDelegate.h"
#include "widgets/DataSetModel.h"
#include "widgets/GridView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>
#include <vector>

namespace k4::gui {

namespace {

class GridTable;

// A cell, or with an invalid index the header of a column.
// A row button's cell is a button whose action presses it.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    // A header with an invalid index.
    GridCell(const GridTable& table, GridView* view, const QModelIndex& index, int column)
        : table_(table), view_(view), index_(index), column_(column), header_(!index.isValid())
    {
    }

    bool isValid() const override { return view_ && (header_ || index_.isValid()); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override
    {
        return Header() ? QAccessible::ColumnHeader : Button() >= 0 ? QAccessible::Button : QAccessible::TreeItem;
    }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface && !Header())
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface && Button() >= 0)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override { return view_->selectionModel()->isSelected(index_); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override;
    // A group row's one cell spans the grid.
    int columnExtent() const override { return Spanned() ? view_->model()->columnCount(view_->rootIndex()) : 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    bool Header() const { return header_; }
    // The row button of the cell; -1 for none or one not offered on its row.
    int Button() const
    {
        const ButtonColumnDelegate* buttons = Header() ? nullptr : view_->RowButtons();
        return buttons && buttons->Offered(index_) ? buttons->ButtonOfColumn(index_.column()) : -1;
    }
    // The first plain text of a data row, which names it.
    QString RowName() const;
    bool Spanned() const { return view_->isFirstColumnSpanned(index_.row(), index_.parent()); }

    const GridTable& table_;
    QPointer<GridView> view_;
    QPersistentModelIndex index_;
    int column_;
    bool header_;
};

class GridTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTable(GridView* view) : QAccessibleWidget(view, QAccessible::Tree) {}
    ~GridTable() override { Forget(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return (rowCount() + HeaderRows()) * columnCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override { return CellOf(View()->currentIndex()); }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override
    {
        return View()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return View()->model() ? View()->model()->columnCount(View()->rootIndex()) : 0; }
    int rowCount() const override { return static_cast<int>(Rows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override { return SelectRow(row, QItemSelectionModel::Select); }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override { return SelectRow(row, QItemSelectionModel::Deselect); }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

    // The row a cell stands in, in view order; -1 if it is not shown.
    int RowOf(const QModelIndex& index) const { return rowOf_.value(index.siblingAtColumn(0), -1); }
    GridView* View() const { return static_cast<GridView*>(widget()); }

private:
    int HeaderRows() const { return View()->isHeaderHidden() ? 0 : 1; }
    // The rows shown, as the view lays them out; read again after any change.
    const std::vector<QPersistentModelIndex>& Rows() const;
    QAccessibleInterface* Cell(int row, int column) const;
    QAccessibleInterface* CellOf(const QModelIndex& index) const;
    bool SelectRow(int row, QItemSelectionModel::SelectionFlags how);
    void Forget() const;

    mutable std::vector<QPersistentModelIndex> rows_;
    mutable QHash<QModelIndex, int> rowOf_;
    mutable bool rowsRead_ = false;
    mutable QHash<QPair<int, int>, QAccessible::Id> cells_; // by row (-1: the header) and column
    mutable const QAbstractItemModel* watched_ = nullptr;
    mutable std::unique_ptr<QObject> watcher_; // its end ends the connections
};

QAccessibleInterface* GridCell::parent() const
{
    return QAccessible::queryAccessibleInterface(view_.data());
}

QString GridCell::text(QAccessible::Text t) const
{
    if (Header()) {
        const QVariant caption = view_->model()->headerData(column_, Qt::Horizontal,
                                                            t == QAccessible::Name ? Qt::DisplayRole : Qt::ToolTipRole);
        return t == QAccessible::Name || t == QAccessible::Description ? caption.toString() : QString();
    }
    if (t == QAccessible::Description)
        return index_.data(Qt::AccessibleDescriptionRole).toString();
    if (t != QAccessible::Name)
        return {};
    QString name = index_.data(Qt::AccessibleTextRole).toString();
    if (name.isEmpty())
        name = index_.data(Qt::DisplayRole).toString();
    return name.isEmpty() && index_.column() == 0 ? RowName() : name;
}

// An empty cell of a data row (the grid's indentation) is read as its row's name.
QString GridCell::RowName() const
{
    if (index_.data(DataRowRole).toInt() < 0)
        return {};
    // a picture's cell shows a value, not a name: its words differ from it
    for (int column = 0; column < view_->model()->columnCount(index_.parent()); ++column) {
        const QModelIndex cell = QModelIndex(index_).siblingAtColumn(column);
        QString text = cell.data(Qt::DisplayRole).toString();
        if (!view_->isColumnHidden(column) && !text.isEmpty() && text == cell.data(Qt::AccessibleTextRole).toString())
            return text;
    }
    return {};
}

void GridCell::doAction(const QString& action)
{
    const int button = Button();
    if (action != pressAction() || button < 0)
        return;
    view_->setCurrentIndex(index_);
    view_->RowButtons()->Press(button);
}

QRect GridCell::rect() const
{
    QRect place;
    if (Header()) {
        const QHeaderView* header = view_->header();
        place = QRect(header->sectionViewportPosition(column_), 0, header->sectionSize(column_), header->height());
        return place.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    place = view_->visualRect(index_);
    return place.isNull() ? place : place.translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
}

QAccessible::State GridCell::state() const
{
    QAccessible::State state;
    if (Header())
        return state;
    const QRect shown(view_->viewport()->mapToGlobal(QPoint(0, 0)), view_->viewport()->size());
    state.invisible = !shown.intersects(rect());
    state.selectable = (index_.flags() & Qt::ItemIsSelectable) != 0;
    state.focusable = true;
    state.multiSelectable = view_->selectionMode() == QAbstractItemView::ExtendedSelection;
    state.selected = isSelected();
    state.focused = view_->currentIndex() == index_;
    if (view_->model()->hasChildren(index_)) {
        state.expandable = true;
        state.expanded = view_->isExpanded(index_);
        state.collapsed = !state.expanded;
    }
    return state;
}

int GridCell::rowIndex() const
{
    return table_.RowOf(index_);
}

const std::vector<QPersistentModelIndex>& GridTable::Rows() const
{
    const QAbstractItemModel* model = View()->model();
    if (model != watched_) {
        watched_ = model;
        watcher_ = std::make_unique<QObject>();
        const auto forget = [this] { Forget(); };
        QObject* watcher = watcher_.get();
        if (model) {
            QObject::connect(model, &QAbstractItemModel::modelReset, watcher, forget);
            QObject::connect(model, &QAbstractItemModel::layoutChanged, watcher, forget);
            QObject::connect(model, &QAbstractItemModel::rowsInserted, watcher, forget);
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, watcher, forget);
        }
        QObject::connect(View(), &QTreeView::expanded, watcher, forget);
        QObject::connect(View(), &QTreeView::collapsed, watcher, forget);
    }
    if (rowsRead_ || !model)
        return rows_;
    for (QModelIndex row = model->index(0, 0, View()->rootIndex()); row.isValid(); row = View()->indexBelow(row)) {
        rowOf_.insert(row, static_cast<int>(rows_.size()));
        rows_.emplace_back(row);
    }
    rowsRead_ = true;
    return rows_;
}

void GridTable::Forget() const
{
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
    rows_.clear();
    rowOf_.clear();
    rowsRead_ = false;
}

QAccessibleInterface* GridTable::Cell(int row, int column) const
{
    if (const auto known = cells_.constFind({row, column}); known != cells_.constEnd())
        return QAccessible::accessibleInterface(*known);
    QModelIndex index;
    if (row >= 0) {
        const QModelIndex first = Rows()[static_cast<std::size_t>(row)];
        index = first.siblingAtColumn(column);
    }
    auto* cell = new GridCell(*this, View(), index, column);
    cells_.insert({row, column}, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// A spanning row has its first cell only.
QAccessibleInterface* GridTable::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    const QPersistentModelIndex& first = Rows()[static_cast<std::size_t>(row)];
    if (column > 0 && View()->isFirstColumnSpanned(first.row(), first.parent()))
        return nullptr;
    return Cell(row, column);
}

QAccessibleInterface* GridTable::CellOf(const QModelIndex& index) const
{
    const int row = RowOf(index);
    if (row < 0)
        return nullptr;
    const bool spanned = View()->isFirstColumnSpanned(index.row(), index.parent());
    return cellAt(row, spanned ? 0 : index.column());
}

QAccessibleInterface* GridTable::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0)
        return nullptr;
    const int row = index / columns - HeaderRows();
    const int column = index % columns;
    return row < 0 ? Cell(-1, column) : cellAt(row, column);
}

int GridTable::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || child->parent() == nullptr || child->parent()->object() != View())
        return -1;
    if (child->role() == QAccessible::ColumnHeader)
        return static_cast<const GridCell*>(child)->columnIndex();
    const auto* cell = static_cast<const GridCell*>(child);
    const int row = cell->rowIndex();
    return row < 0 ? -1 : (row + HeaderRows()) * columnCount() + cell->columnIndex();
}

QAccessibleInterface* GridTable::childAt(int x, int y) const
{
    return CellOf(View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y))));
}

QList<QAccessibleInterface*> GridTable::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : View()->selectionModel()->selectedIndexes())
        if (QAccessibleInterface* cell = CellOf(index); cell && !cells.contains(cell))
            cells << cell;
    return cells;
}

QList<int> GridTable::selectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (isRowSelected(row))
            rows << row;
    return rows;
}

bool GridTable::isRowSelected(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    const QPersistentModelIndex& first = Rows()[static_cast<std::size_t>(row)];
    return View()->selectionModel()->isRowSelected(first.row(), first.parent());
}

bool GridTable::SelectRow(int row, QItemSelectionModel::SelectionFlags how)
{
    if (row < 0 || row >= rowCount() || View()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    View()->selectionModel()->select(Rows()[static_cast<std::size_t>(row)], how | QItemSelectionModel::Rows);
    return true;
}

QAccessibleInterface* GridFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(GridView::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new GridTable(static_cast<GridView*>(object));
}

} // namespace

void InstallGridAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(GridFactory);
        return true;
    }();
    (void)installed;
}

} // namespace k4::gui
