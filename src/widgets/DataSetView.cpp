#include "widgets/DataSetView.h"

#include "widgets/GridCellDelegate.h"
#include "widgets/GridView.h"

#include <QAbstractProxyModel>
#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace k4::gui {

namespace {
constexpr int GroupIndent = 14;
}

GridView* NewGridView(QWidget* parent, const char* gridName, const char* viewName)
{
    auto* grid = new QFrame(parent);
    grid->setObjectName(gridName);
    auto* layout = new QVBoxLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new GridView(grid);
    view->setObjectName(viewName);
    layout->addWidget(view);
    return view;
}

DataSetView::DataSetView(QTreeView* view, DataSetModel* model, QAbstractProxyModel* proxy, const GridLook& look)
    : QObject(view), view_(view), model_(model), proxy_(proxy)
{
    QAbstractItemModel* shown = proxy ? static_cast<QAbstractItemModel*>(proxy) : model;
    view->setModel(shown);
    view->setHeaderHidden(!look.Headers);
    view->header()->setSectionsMovable(false);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsClickable(look.Headers);
    view->header()->setSortIndicator(model->SortColumn(), model->SortOrder());
    view->setSortingEnabled(look.Headers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // several rows, for copying them
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
    view->setWordWrap(look.WrapRows);
    view->setTextElideMode(Qt::ElideRight);
    view->setUniformRowHeights(look.UniformRows && !look.WrapRows);
    view->setItemDelegate(new GridCellDelegate(view, look.HorizontalLines));
    view->setRootIsDecorated(model->Grouped());
    view->setItemsExpandable(model->Grouped());
    view->setIndentation(model->Grouped() ? GroupIndent : 0);
    if (model->Grouped()) {
        // the tree column holds the indentation of the deepest rows, no more
        FixColumn(0, GroupIndent * (model->GroupLevels() + 1));
        view->setItemDelegateForColumn(0, new GroupRowDelegate(view, look.GroupResult));
    }

    connect(shown, &QAbstractItemModel::modelReset, this, &DataSetView::AfterReset);
    connect(shown, &QAbstractItemModel::layoutChanged, this, &DataSetView::ShowCurrentRow);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &DataSetView::ShowCurrentRow);
    const auto mayHaveClosedRows = [this] { allExpanded_ = false; };
    connect(shown, &QAbstractItemModel::layoutChanged, this, mayHaveClosedRows);
    connect(shown, &QAbstractItemModel::rowsInserted, this, mayHaveClosedRows);
    connect(view, &QTreeView::collapsed, this, mayHaveClosedRows);
    connect(model, &DataSetModel::CurrentRowChanged, this, &DataSetView::ShowCurrentRow);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ViewCurrentChanged(current); });
    AfterReset();
}

void DataSetView::FixColumn(int column, int width)
{
    QHeaderView* header = view_->header();
    header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->resizeSection(column, width);
    if (view_->isHeaderHidden() || header->sectionSizeHint(column) <= width)
        return;
    if (fixedColumns_.empty())
        view_->viewport()->installEventFilter(this);
    fixedColumns_.push_back({column, width, header->sectionSizeHint(column)});
    FitFixedColumns();
}

// Narrow picture columns show their whole caption once the grid is wide
// enough to leave the stretched columns their room; at the design size they
// keep the design's width.
void DataSetView::FitFixedColumns()
{
    constexpr int StretchRoom = 120;
    QHeaderView* header = view_->header();
    int needed = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const auto fixed = std::find_if(fixedColumns_.begin(), fixedColumns_.end(),
                                        [column](const FixedColumn& f) { return f.Column == column; });
        needed += fixed != fixedColumns_.end()                                ? fixed->CaptionWidth
                  : header->sectionResizeMode(column) == QHeaderView::Stretch ? StretchRoom
                                                                              : header->sectionSize(column);
    }
    const bool room = needed <= view_->viewport()->width();
    for (const FixedColumn& fixed : fixedColumns_)
        header->resizeSection(fixed.Column, room ? fixed.CaptionWidth : fixed.Width);
}

bool DataSetView::eventFilter(QObject* watched, QEvent* event)
{
    // not while the view is being taken apart
    if (event->type() == QEvent::Resize && qobject_cast<QTreeView*>(watched->parent()) == view_)
        FitFixedColumns();
    return QObject::eventFilter(watched, event);
}

void DataSetView::SizeColumn(int column, int width)
{
    QHeaderView* header = view_->header();
    header->setSectionResizeMode(column, QHeaderView::Interactive);
    header->resizeSection(column, view_->isHeaderHidden() ? width : std::max(width, header->sectionSizeHint(column)));
}

void DataSetView::StretchColumn(int column)
{
    view_->header()->setSectionResizeMode(column, QHeaderView::Stretch);
}

void DataSetView::FitColumn(int column)
{
    view_->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// Group rows span the grid. They are marked after the tree is expanded: a
// view that knows of spanning rows makes a persistent index of every row it
// lays out, which for 100,000 rows costs more than the rest of the layout.
void DataSetView::AfterReset()
{
    allExpanded_ = false;
    ExpandGroups();
    if (!proxy_)
        for (const QModelIndex& group : model_->GroupRows())
            view_->setFirstColumnSpanned(group.row(), group.parent(), true);
    ShowCurrentRow();
}

// Laying out every row again is the cost of expanding: not when nothing has
// closed or appeared since the last time.
void DataSetView::ExpandGroups()
{
    if (!model_->Grouped() || allExpanded_)
        return;
    view_->expandAll();
    allExpanded_ = true;
}

int DataSetView::DataRowOf(const QModelIndex& viewIndex) const
{
    return model_->DataRow(proxy_ ? proxy_->mapToSource(viewIndex) : viewIndex);
}

QModelIndex DataSetView::ViewIndexOf(int dataRow, int column) const
{
    const QModelIndex index = model_->IndexOfDataRow(dataRow, column);
    return proxy_ ? proxy_->mapFromSource(index) : index;
}

void DataSetView::ShowCurrentRow()
{
    const int row = model_->Rows().CurrentRow();
    if (row >= 0 && DataRowOf(view_->currentIndex()) == row)
        return;
    QScopedValueRollback guard(showingCurrent_, true);
    const QModelIndex index = ViewIndexOf(row);
    if (index.isValid()) {
        view_->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(index);
    } else {
        view_->selectionModel()->clear();
    }
}

void DataSetView::ViewCurrentChanged(const QModelIndex& current)
{
    if (showingCurrent_)
        return;
    const int row = DataRowOf(current);
    DataSet& data = model_->Rows();
    if (row >= 0 && row != data.CurrentRow())
        data.SetCurrentRow(row);
}

} // namespace k4::gui
