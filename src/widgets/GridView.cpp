#include "widgets/GridView.h"

#include "widgets/GridCellDelegate.h"
#include "widgets/GroupRowDelegate.h"

#include <QHeaderView>
#include <QPainter>

namespace k4::gui {

GridView::GridView(QWidget* parent) : QTreeView(parent)
{
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (wordWrap())
            scheduleDelayedItemsLayout();
    });
}

void GridView::SetEmptyText(const QString& text)
{
    emptyText_ = text;
    UpdateEmptyState();
}

void GridView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridView::UpdateEmptyState);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GridView::UpdateEmptyState);
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::UpdateEmptyState);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GridView::UpdateEmptyState);
    UpdateEmptyState();
}

bool GridView::IsEmpty() const
{
    return !model() || model()->rowCount(rootIndex()) == 0;
}

void GridView::UpdateEmptyState()
{
    setAccessibleDescription(IsEmpty() ? emptyText_ : QString());
    viewport()->update();
}

void GridView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (emptyText_.isEmpty() || !IsEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
}

void GridView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const bool selected = selectionModel()->isSelected(index);
    if (!GroupRowDelegate::IsGroupRow(index)) {
        if (selected)
            painter->fillRect(rect, SelectionBrush(this));
        QTreeView::drawBranches(painter, rect, index);
        return;
    }
    GroupRowDelegate::PaintBand(painter, rect, selected);
    QRect button = rect;
    if (rect.height() > GridRowHeight) // a tall group row: its text sits low
        button = QRect(rect.left(), rect.top() + GroupRowDelegate::TextFromTop, rect.width(),
                       fontMetrics().height());
    QTreeView::drawBranches(painter, button, index);
}


void GridView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void GridView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

} // namespace k4::gui
