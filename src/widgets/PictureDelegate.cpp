#include "widgets/PictureDelegate.h"

#include <QApplication>
#include <QPainter>

namespace k4::gui {

namespace {
constexpr int PictureMargin = 4;
}

PictureDelegate::PictureDelegate(QObject* parent, const TPictureList& pictures, TextMode text, bool horizontalLines)
    : GridCellDelegate(parent, horizontalLines), pictures_(pictures), text_(text)
{
}

void PictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const PictureEntry* picture = FindPicture(pictures_, index.data(Qt::EditRole));
    QRect pictureRect(0, 0, GridPictureSize, GridPictureSize);
    if (text_ == TextMode::None)
        pictureRect.moveCenter(opt.rect.center());
    else
        pictureRect.moveTopLeft(
            {opt.rect.left() + PictureMargin, opt.rect.top() + (opt.rect.height() - GridPictureSize) / 2});
    if (picture)
        painter->drawPixmap(pictureRect, PicturePixmap(picture->Name, GridPictureSize));
    if (text_ == TextMode::Description) {
        const QRect textRect =
            opt.rect.adjusted(pictureRect.right() + PictureMargin - opt.rect.left(), 0, -PictureMargin, 0);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          opt.fontMetrics.elidedText(Text(index), Qt::ElideRight, textRect.width()));
        painter->restore();
    }
    PaintGridLine(painter, option);
}

// A light's hint is its reason where the model has one, else its meaning.
QString PictureDelegate::HintText(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (QString reason = index.data(Qt::ToolTipRole).toString(); !reason.isEmpty())
        return reason;
    return Text(index);
}

QString PictureDelegate::Text(const QModelIndex& index) const
{
    if (const PictureEntry* picture = FindPicture(pictures_, index.data(Qt::EditRole)))
        return picture->Description;
    return index.data(Qt::DisplayRole).toString();
}

} // namespace k4::gui
