/*
 * Draws each visible row button in its own column and turns mouse presses, releases and tooltip
 * requests on that cell into clicks and hints. The constructor maps visible buttons to column
 * positions in columns_. Install must run next: it sets firstColumn_ and routes those view columns
 * to this delegate. Until then ButtonOfColumn gives -1 for every column, so nothing is drawn or
 * clicked. paint, editorEvent and helpEvent all go through ButtonOfColumn, Offered and ButtonRect,
 * so the area that reacts is the area drawn. pressedIndex_ links a press to the release that
 * completes the click.
 */
#include "widgets/ButtonColumnDelegate.h"

#include "widgets/DataSetModel.h"
#include "widgets/Pictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace k4::gui {

namespace {
// With these sizes each column is 24 + 2 × 2 = 28 pixels wide, and the button starts 2 pixels in
// from the cell's left edge.
constexpr int ButtonWidth = 24;
constexpr int ButtonHeight = 20;
constexpr int ButtonGap = 2;
} // namespace

// buttons_ keeps every button, hidden ones too, so the numbers passed to Press, Hint and Button
// are positions in the caller's list. columns_ lists only the visible ones; buttons {A visible, B
// hidden, C visible} give columns_ {0, 2}.
ButtonColumnDelegate::ButtonColumnDelegate(QAbstractItemView* view, const std::vector<GridButton>& buttons,
                                           int defaultButton, ClickHandler handler)
    : GridCellDelegate(view), view_(view), defaultButton_(defaultButton), handler_(std::move(handler))
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The icon is made once here and reused by every paint.
        buttons_.push_back({buttons[i], Picture(buttons[i].Picture)});
        if (buttons[i].Visible)
            columns_.push_back(static_cast<int>(i));
    }
}

void ButtonColumnDelegate::Install(DataSetModel& model, int firstColumn)
{
    // Set before the loop ends, since ButtonOfColumn and ColumnOfButton count from it.
    firstColumn_ = firstColumn;
    auto* tree = qobject_cast<QTreeView*>(view_);
    for (int i = 0; i < ColumnCount(); ++i) {
        const int column = firstColumn + i;
        view_->setItemDelegateForColumn(column, this);
        // The model is told each column's caption, taken from the button that column shows.
        model.SetActionColumn(column, Button(columns_[static_cast<std::size_t>(i)]).Caption);
        // Only a tree view's header is sized here; other views keep their own column widths.
        if (tree) {
            // A fixed section stops the user from resizing the narrow column away from
            // ColumnWidth.
            tree->header()->setSectionResizeMode(column, QHeaderView::Fixed);
            tree->header()->resizeSection(column, ColumnWidth());
        }
    }
}

int ButtonColumnDelegate::ColumnWidth()
{
    return ButtonWidth + 2 * ButtonGap;
}

int ButtonColumnDelegate::ColumnOfButton(int button) const
{
    // The result is the button's position among the visible ones, offset by the first column. With
    // columns_ {0, 2} and first column 5, button 2 gives column 6 and button 1 gives -1.
    const auto found = std::find(columns_.begin(), columns_.end(), button);
    return found == columns_.end() ? -1 : firstColumn_ + static_cast<int>(found - columns_.begin());
}

int ButtonColumnDelegate::ButtonOfColumn(int column) const
{
    // With first column 5 and columns_ {0, 2}, column 6 is position 1, so button 2; column 7 is
    // past the end, so -1. Before Install every column gives -1.
    const int position = column - firstColumn_;
    return firstColumn_ < 0 || position < 0 || position >= ColumnCount() ? -1
                                                                         : columns_[static_cast<std::size_t>(position)];
}

void ButtonColumnDelegate::Press(int button) const
{
    // Every click passes through here, so an unavailable button does nothing whichever way it was
    // pressed.
    if (Available(button))
        handler_(button);
}

void ButtonColumnDelegate::SetUnavailable(int button, const QString& why)
{
    buttons_[static_cast<std::size_t>(button)].Unavailable = why;
    // The whole viewport is repainted because the button is drawn in every row.
    view_->viewport()->update();
}

bool ButtonColumnDelegate::Available(int button) const
{
    return buttons_[static_cast<std::size_t>(button)].Unavailable.isEmpty();
}

QString ButtonColumnDelegate::Hint(int button) const
{
    const RowButton& row = buttons_[static_cast<std::size_t>(button)];
    // Caption "Delete" with reason "row is locked" gives "Delete: row is locked"; an available
    // button gives just "Delete".
    return row.Unavailable.isEmpty() ? row.Definition.Caption : row.Definition.Caption + ": " + row.Unavailable;
}

bool ButtonColumnDelegate::Offered(const QModelIndex& index) const
{
    // Group rows answer -1 for DataRowRole and rows without that role give an invalid variant, so
    // neither kind gets a button. Real rows are then checked against offered_ when one is set.
    const QVariant row = index.data(DataRowRole);
    return row.isValid() && row.toInt() >= 0 && (!offered_ || offered_(row.toInt()));
}

QRect ButtonColumnDelegate::ButtonRect(const QRect& cell)
{
    // The height is at most 20 and stays 2 pixels under the cell's height; the button is centred
    // vertically. A cell at (100, 40) of 28 × 18 gives height 16, top 40 + 1 = 41, so the rect is
    // (102, 41, 24, 16).
    const int height = std::min(ButtonHeight, cell.height() - 2);
    return {cell.left() + ButtonGap, cell.top() + (cell.height() - height) / 2, ButtonWidth, height};
}

// The button the keyboard is on carries the focus frame.
void ButtonColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The background and selection are still drawn, but the cell's own text is cleared so it never
    // shows under the button.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    const int i = ButtonOfColumn(index.column());
    if (i >= 0 && Offered(index)) {
        QStyleOptionButton button;
        button.rect = ButtonRect(option.rect);
        button.icon = buttons_[static_cast<std::size_t>(i)].Icon;
        button.iconSize = QSize(GridPictureSize, GridPictureSize);
        button.palette = option.palette;
        // Only the cell where the press landed is drawn sunken.
        const bool pressed = pressedIndex_.isValid() && pressedIndex_ == index;
        // The focus look needs both the view's focus and this cell as current, so an unfocused
        // view shows no frame.
        const bool focused = view_->hasFocus() && view_->currentIndex() == index;
        button.state = (Available(i) ? QStyle::State_Enabled : QStyle::State_None) |
                       (pressed ? QStyle::State_Sunken : QStyle::State_Raised) |
                       (focused ? QStyle::State_HasFocus : QStyle::State_None);
        if (i == defaultButton_)
            button.features |= QStyleOptionButton::DefaultButton;
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
        if (focused) {
            QStyleOptionFocusRect frame;
            // The focus frame sits 2 pixels inside the button's edge.
            frame.rect = button.rect.adjusted(2, 2, -2, -2);
            frame.palette = option.palette;
            frame.state = QStyle::State_KeyboardFocusChange;
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
        }
    }
    // Drawn last, so the button never covers the grid line.
    PaintGridLine(painter, option);
}

QSize ButtonColumnDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every cell in these columns asks for the same size, whatever its row holds.
    return {ColumnWidth(), GridRowHeight};
}

// A press on a button focuses the row and sinks the button; the release on the
// same button is the click.
bool ButtonColumnDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    // Other events return false and go on to the view's own handling.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int button = ButtonOfColumn(index.column());
    // A hit needs the left button, a button column, an offered row and the pointer inside the
    // drawn button rect.
    const bool onButton = mouse->button() == Qt::LeftButton && button >= 0 && Offered(index) &&
                          ButtonRect(option.rect).contains(mouse->position().toPoint());
    // A release clicks only if the press was on the same index. A double-click sets pressedIndex_
    // just as a press does, so the release after it clicks again.
    const bool click = type == QEvent::MouseButtonRelease && onButton && pressedIndex_ == index;
    // Every release clears the pressed cell. A press on one button released elsewhere therefore
    // clicks nothing and leaves no button sunken.
    pressedIndex_ =
        type != QEvent::MouseButtonRelease && onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
    // Repaints this cell so it switches between sunken and raised.
    view_->viewport()->update(option.rect);
    if (!onButton)
        return false;
    // The row becomes current before Press, so the handler acts on the row whose button was
    // pressed.
    view_->setCurrentIndex(index);
    if (click)
        Press(button);
    return true;
}

bool ButtonColumnDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return GridCellDelegate::helpEvent(event, view, option, index);
    const int button = ButtonOfColumn(index.column());
    if (button < 0 || !Offered(index) || !ButtonRect(option.rect).contains(event->pos()))
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), Hint(button), view, ButtonRect(option.rect));
    return true;
}

} // namespace k4::gui
