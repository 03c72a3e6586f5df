#include "widgets/GroupRowDelegate.h"

#include "widgets/DataSetModel.h"
#include "widgets/Pictures.h"

#include <QPainter>

namespace k4::gui {

namespace {
const QColor BandColour(0xe9, 0xee, 0xf4);
const QColor BandLineColour(0xc6, 0xd0, 0xdb);
const QColor SelectedBandColour(0xd0, 0xdf, 0xf1);
constexpr int PlainTextIndent = 4;
} // namespace

GroupRowDelegate::GroupRowDelegate(QObject* parent, GroupResultFunction groupResult)
    : GridCellDelegate(parent), groupResult_(std::move(groupResult))
{
}

bool GroupRowDelegate::IsGroupRow(const QModelIndex& index)
{
    return index.data(GroupRowRole).toBool();
}

void GroupRowDelegate::PaintBand(QPainter* painter, const QRect& rect, bool selected)
{
    painter->save();
    painter->fillRect(rect, selected ? SelectedBandColour : BandColour);
    painter->setPen(BandLineColour);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

void GroupRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (IsGroupRow(index))
        PaintGroupRow(painter, option, index);
    else
        GridCellDelegate::paint(painter, option, index);
}

// The band, the LED of the worst result (none for -1), the value.
void GroupRowDelegate::PaintGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect& content = option.rect;
    PaintBand(painter, content, option.state & QStyle::State_Selected);
    painter->save();
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
    if (groupResult_) {
        const QVariant shown = index.data(GroupResultRole); // what a filter leaves
        const PictureEntry* led =
            FindPicture(LedPictures(), shown.isValid() ? shown.toInt() : groupResult_(text.toStdString()));
        if (led && led->Value.toInt() >= 0)
            painter->drawPixmap(content.right() + 1 - LedFromRight, content.top() + LedFromTop,
                                PicturePixmap(led->Name, GridPictureSize));
        painter->drawText(content.adjusted(TextFromLeft, TextFromTop, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        painter->drawText(content.adjusted(PlainTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter->restore();
}

QSize GroupRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = GridCellDelegate::sizeHint(option, index);
    if (IsGroupRow(index) && groupResult_)
        size.setHeight(ResultRowHeight);
    return size;
}

} // namespace k4::gui
