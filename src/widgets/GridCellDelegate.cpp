#include "widgets/GridCellDelegate.h"

#include "widgets/Look.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

namespace k4::gui {

namespace {
constexpr double GridLineShade = 0.13;
constexpr double QuietSelectionShade = 0.2;
constexpr int RowPadding = 4;
} // namespace

QBrush SelectionBrush(const QWidget* view)
{
    return view->hasFocus() ? view->palette().brush(QPalette::Highlight)
                            : QBrush(BaseToward(view->palette(), QPalette::Highlight, QuietSelectionShade));
}

GridCellDelegate::GridCellDelegate(QObject* parent, bool horizontalLines)
    : QStyledItemDelegate(parent), horizontalLines_(horizontalLines)
{
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    PaintGridLine(painter, option);
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!option->widget || option->widget->hasFocus())
        return;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        option->palette.setBrush(group, QPalette::Highlight, SelectionBrush(option->widget));
        option->palette.setBrush(group, QPalette::HighlightedText, option->palette.brush(group, QPalette::Text));
    }
}

// A tree view asks for a row's height without the column's width, which wrapped
// text needs.
QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    if (const auto* tree = qobject_cast<const QTreeView*>(option.widget); tree && tree->wordWrap())
        opt.rect = QRect(0, 0, tree->columnWidth(index.column()), 1);
    QSize size = QStyledItemDelegate::sizeHint(opt, index);
    size.setHeight(std::max(size.height() + RowPadding, GridRowHeight));
    return size;
}

void GridCellDelegate::PaintGridLine(QPainter* painter, const QStyleOptionViewItem& option) const
{
    if (!horizontalLines_)
        return;
    painter->save();
    painter->setPen(BaseToward(option.palette, QPalette::Text, GridLineShade));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

bool GridCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString hint = HintText(option, index);
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), hint, view, option.rect);
    return true;
}

QString GridCellDelegate::HintText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (QString hint = index.data(Qt::ToolTipRole).toString(); !hint.isEmpty())
        return hint;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.text.isEmpty())
        return {};
    const QStyle* style = opt.widget ? opt.widget->style() : nullptr;
    if (!style)
        return {};
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // the style keeps a few pixels of margin inside the text rectangle
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QStringList lines = opt.text.split('\n');
    for (const QString& line : lines)
        if (opt.fontMetrics.horizontalAdvance(line) > textRect.width() - 2 * margin)
            return opt.text;
    return {};
}

} // namespace k4::gui
