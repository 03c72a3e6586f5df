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
    WatchWidth();
    fixedColumns_.push_back({column, width, header->sectionSizeHint(column)});
    FitFixedColumns();
}

void DataSetView::WatchWidth()
{
    if (fixedColumns_.empty() && sizedColumns_.empty())
        view_->viewport()->installEventFilter(this);
}

// Narrow picture columns show their whole caption where the stretched columns
// (names, reasons) keep some room with the sized ones (dates) down to their
// captions; otherwise they keep the design's width. The dates then give way
// to the stretched columns, down to their captions.
void DataSetView::FitFixedColumns()
{
    constexpr int StretchRoom = 120;
    constexpr int StretchMinimum = 40;
    const QScopedValueRollback fitting(fitting_, true);
    QHeaderView* header = view_->header();
    int others = 0; // columns of a width of their own
    int stretched = 0;
    int sizedWidth = 0;
    int sizedCaptions = 0;
    int captions = 0; // what the picture columns' whole captions add
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const auto fixed = std::find_if(fixedColumns_.begin(), fixedColumns_.end(),
                                        [column](const FixedColumn& f) { return f.Column == column; });
        const auto sized = std::find_if(sizedColumns_.begin(), sizedColumns_.end(),
                                        [column](const SizedColumn& s) { return s.Column == column; });
        if (sized != sizedColumns_.end() && sized->User) {
            others += sized->Width;
        } else if (sized != sizedColumns_.end()) {
            sizedWidth += sized->Width;
            sizedCaptions += std::min(sized->Width, sized->CaptionWidth);
        } else if (fixed != fixedColumns_.end()) {
            others += fixed->Width;
            captions += fixed->CaptionWidth - fixed->Width;
        } else if (header->sectionResizeMode(column) == QHeaderView::Stretch) {
            ++stretched;
        } else {
            others += header->sectionSize(column);
        }
    }
    const int width = view_->viewport()->width();
    const bool room = others + captions + sizedCaptions + stretched * StretchMinimum <= width;
    for (const FixedColumn& fixed : fixedColumns_)
        header->resizeSection(fixed.Column, room ? fixed.CaptionWidth : fixed.Width);
    const int taken = others + (room ? captions : 0) + stretched * StretchRoom;
    FitSizedColumns(std::clamp(width - taken, sizedCaptions, std::max(sizedWidth, sizedCaptions)));
}

void DataSetView::FitSizedColumns(int room)
{
    int full = 0;
    int spare = 0; // what they can give up
    for (const SizedColumn& sized : sizedColumns_) {
        if (sized.User)
            continue;
        full += sized.Width;
        spare += sized.Width - std::min(sized.Width, sized.CaptionWidth);
    }
    const int cut = full - room;
    for (const SizedColumn& sized : sizedColumns_) {
        if (sized.User)
            continue;
        const int own = sized.Width - std::min(sized.Width, sized.CaptionWidth);
        const int give = spare > 0 ? cut * own / spare : 0;
        view_->header()->resizeSection(sized.Column, sized.Width - give);
    }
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
    const int caption = view_->isHeaderHidden() ? 0 : header->sectionSizeHint(column);
    header->resizeSection(column, std::max(width, caption));
    if (sizedColumns_.empty())
        // a width the user gives (or the window remembers) is the one to keep
        connect(header, &QHeaderView::sectionResized, this, [this](int resized, int, int size) {
            for (SizedColumn& sized : sizedColumns_)
                if (sized.Column == resized && !fitting_) {
                    sized.Width = size;
                    sized.User = true;
                }
        });
    WatchWidth();
    sizedColumns_.push_back({column, std::max(width, caption), caption});
    FitFixedColumns();
}

bool DataSetView::FollowsLayout(int column) const
{
    return std::any_of(sizedColumns_.begin(), sizedColumns_.end(),
                       [column](const SizedColumn& sized) { return sized.Column == column && !sized.User; });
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
