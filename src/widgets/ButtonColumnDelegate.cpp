#include "widgets/ButtonColumnDelegate.h"

#include "widgets/Pictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

namespace k4::gui {

namespace {
constexpr int ButtonWidth = 24;
constexpr int ButtonHeight = 20;
constexpr int ButtonGap = 2;
} // namespace

ButtonColumnDelegate::ButtonColumnDelegate(QAbstractItemView* view, const std::vector<GridButton>& buttons,
                                           int defaultButton, ClickHandler handler)
    : GridCellDelegate(view), view_(view), defaultButton_(defaultButton), handler_(std::move(handler))
{
    for (const GridButton& button : buttons)
        buttons_.push_back({button, Picture(button.Picture)});
}

int ButtonColumnDelegate::ColumnWidth() const
{
    int visible = 0;
    for (const RowButton& button : buttons_)
        visible += button.Definition.Visible ? 1 : 0;
    return ButtonGap + visible * (ButtonWidth + ButtonGap);
}

QRect ButtonColumnDelegate::ButtonRect(const QRect& cell, int button) const
{
    if (!buttons_[static_cast<std::size_t>(button)].Definition.Visible)
        return {};
    int position = 0;
    for (int i = 0; i < button; ++i)
        position += buttons_[static_cast<std::size_t>(i)].Definition.Visible ? 1 : 0;
    const int height = std::min(ButtonHeight, cell.height() - 2);
    return {cell.left() + ButtonGap + position * (ButtonWidth + ButtonGap), cell.top() + (cell.height() - height) / 2,
            ButtonWidth, height};
}

int ButtonColumnDelegate::ButtonAt(const QRect& cell, const QPoint& pos) const
{
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
        if (ButtonRect(cell, i).contains(pos))
            return i;
    return -1;
}

void ButtonColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        const QRect rect = ButtonRect(option.rect, i);
        if (rect.isEmpty())
            continue;
        QStyleOptionButton button;
        button.rect = rect;
        button.icon = buttons_[static_cast<std::size_t>(i)].Icon;
        button.iconSize = QSize(GridPictureSize, GridPictureSize);
        button.palette = option.palette;
        const bool pressed = pressedButton_ == i && pressedIndex_ == index;
        button.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        if (i == defaultButton_)
            button.features |= QStyleOptionButton::DefaultButton;
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
    PaintGridLine(painter, option);
}

QSize ButtonColumnDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {ColumnWidth(), GridRowHeight};
}

// A press on a button focuses the row and sinks the button; the release on the
// same button is the click.
bool ButtonColumnDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int button = mouse->button() == Qt::LeftButton ? ButtonAt(option.rect, mouse->position().toPoint()) : -1;
    const bool click = type == QEvent::MouseButtonRelease && button >= 0 && button == pressedButton_ &&
                       pressedIndex_ == index;
    pressedButton_ = type == QEvent::MouseButtonRelease ? -1 : button;
    pressedIndex_ = index;
    view_->viewport()->update(option.rect);
    if (button < 0)
        return false;
    view_->setCurrentIndex(index);
    if (click)
        handler_(button);
    return true;
}

bool ButtonColumnDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return GridCellDelegate::helpEvent(event, view, option, index);
    const int button = ButtonAt(option.rect, event->pos());
    if (button < 0)
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), buttons_[static_cast<std::size_t>(button)].Definition.Caption, view,
                           ButtonRect(option.rect, button));
    return true;
}

} // namespace k4::gui
