#include "widgets/GroupRowDelegate.h"

#include "widgets/DataSetModel.h"
#include "widgets/Look.h"
#include "widgets/Pictures.h"

#include <QPainter>

namespace k4::gui {

namespace {
constexpr double BandShade = 0.1;
constexpr double SelectedBandShade = 0.22;
constexpr double BandLineShade = 0.22;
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

void GroupRowDelegate::PaintBand(QPainter* painter, const QRect& rect, bool selected, const QPalette& palette)
{
    painter->save();
    painter->fillRect(rect, BaseToward(palette, QPalette::Highlight, selected ? SelectedBandShade : BandShade));
    painter->setPen(BaseToward(palette, QPalette::Text, BandLineShade));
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
    PaintBand(painter, content, option.state & QStyle::State_Selected, option.palette);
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
