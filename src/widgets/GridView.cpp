#include "widgets/GridView.h"

#include "widgets/ButtonColumnDelegate.h"
#include "widgets/DataSetModel.h"
#include "widgets/GridAccessible.h"
#include "widgets/GridCellDelegate.h"
#include "widgets/GroupRowDelegate.h"

#include <QAbstractProxyModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace k4::gui {

GridView::GridView(QWidget* parent) : QTreeView(parent)
{
    InstallGridAccessibility();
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

void GridView::SetFilterNote(const QString& text)
{
    filterNote_ = text;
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

void GridView::SetRowButtons(ButtonColumnDelegate* buttons)
{
    buttons_ = buttons;
    connect(this, &QAbstractItemView::activated, this, [this] {
        if (OnDataRow())
            buttons_->Press(buttons_->DefaultButton());
    });
}

DataSetModel* GridView::DataModel() const
{
    QAbstractItemModel* shown = model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(shown))
        shown = proxy->sourceModel();
    return qobject_cast<DataSetModel*>(shown);
}

bool GridView::IsEmpty() const
{
    return !model() || model()->rowCount(rootIndex()) == 0;
}

void GridView::UpdateEmptyState()
{
    const QString& text = filterNote_.isEmpty() ? emptyText_ : filterNote_;
    setAccessibleDescription(IsEmpty() ? text : QString());
    viewport()->update();
}

void GridView::ShowFirstRows()
{
    scrollToTop();
    firstRowsOnShow_ = !isVisible();
}

// After the view's own handling, which scrolls to the current row.
bool GridView::event(QEvent* event)
{
    const bool handled = QTreeView::event(event);
    if (event->type() == QEvent::Show && firstRowsOnShow_) {
        firstRowsOnShow_ = false;
        scrollToTop();
    }
    return handled;
}

void GridView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    const QString& text = filterNote_.isEmpty() ? emptyText_ : filterNote_;
    if (text.isEmpty() || !IsEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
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
    GroupRowDelegate::PaintBand(painter, rect, selected, palette());
    QRect button = rect;
    if (rect.height() > GridRowHeight) // a tall group row: its text sits low
        button = QRect(rect.left(), rect.top() + GroupRowDelegate::TextFromTop, rect.width(), fontMetrics().height());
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

// In view order, so that the lines read as the grid does; a selected group
// stands for all its rows, those of a collapsed group too.
QString GridView::SelectedRowsText() const
{
    const DataSetModel* data = DataModel();
    if (!data)
        return {};
    QStringList lines;
    AddRowLines(*data, rootIndex(), false, lines);
    // a header line first, so that the pasted columns say what they hold
    return lines.isEmpty() ? QString() : data->HeaderLine() + '\n' + lines.join('\n') + '\n';
}

void GridView::AddRowLines(const DataSetModel& data, const QModelIndex& parent, bool groupSelected,
                           QStringList& lines) const
{
    for (int child = 0; child < model()->rowCount(parent); ++child) {
        const QModelIndex index = model()->index(child, 0, parent);
        const bool selected = groupSelected || selectionModel()->isRowSelected(child, parent);
        const QVariant row = index.data(DataRowRole);
        if (row.isValid() && row.toInt() < 0)
            AddRowLines(data, index, selected, lines);
        else if (selected && row.isValid())
            lines << data.RowLine(row.toInt());
    }
}

void GridView::CopySelectedRows()
{
    const QString text = SelectedRowsText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
    emit RowsCopied(std::max(0, static_cast<int>(text.split('\n', Qt::SkipEmptyParts).size()) - 1));
}

bool GridView::OnDataRow() const
{
    const QVariant row = currentIndex().data(DataRowRole);
    return row.isValid() && row.toInt() >= 0;
}

// Right from a cell goes to the first row button, then from button to button;
// left goes back, and from the first button to the row's first cell.
bool GridView::MoveAmongButtons(int step)
{
    if (!buttons_ || buttons_->ColumnCount() == 0 || !OnDataRow())
        return false;
    const int first = buttons_->FirstColumn();
    const int last = first + buttons_->ColumnCount() - 1;
    int column = currentIndex().column();
    if (column < first || column > last) {
        if (step < 0)
            return false; // Left outside the buttons is the grid's own
        column = first - step;
    }
    const int target = column + step > last ? last : column + step < first ? 0 : column + step;
    selectionModel()->setCurrentIndex(currentIndex().siblingAtColumn(target), QItemSelectionModel::NoUpdate);
    viewport()->update();
    return true;
}

bool GridView::PressShortcut(const QKeyEvent* event)
{
    if (!buttons_ || !OnDataRow())
        return false;
    const QKeySequence pressed(event->keyCombination());
    const int focused = buttons_->ButtonOfColumn(currentIndex().column());
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (focused >= 0 && (enter || event->key() == Qt::Key_Space)) {
        buttons_->Press(focused);
        return true;
    }
    for (int column = buttons_->FirstColumn(); column < buttons_->FirstColumn() + buttons_->ColumnCount(); ++column) {
        const int button = buttons_->ButtonOfColumn(column);
        const QKeySequence& shortcut = buttons_->Button(button).Shortcut;
        if (!shortcut.isEmpty() && shortcut == pressed) {
            buttons_->Press(button);
            return true;
        }
    }
    return false;
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey =
        event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        const QRect cell = visualRect(currentIndex());
        ShowRowMenu(viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0)), true);
    } else if (event->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        // The arrows' branches are empty alike: the move is made by the condition.
        // NOLINTNEXTLINE(bugprone-branch-clone)
    } else if (event->key() == Qt::Key_Right && event->modifiers() == Qt::NoModifier && MoveAmongButtons(1)) {
    } else if (event->key() == Qt::Key_Left && event->modifiers() == Qt::NoModifier && MoveAmongButtons(-1)) {
    } else if (!PressShortcut(event)) {
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A grid on a page not shown is not announced: the tree view's own handling
// only adds the accessibility event to the item view's.
void GridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (isVisible())
        QTreeView::selectionChanged(selected, deselected);
    else
        QAbstractItemView::selectionChanged(selected, deselected); // NOLINT(bugprone-parent-virtual-call)
}

void GridView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (!under.isValid())
            return;
        setCurrentIndex(under);
    }
    ShowRowMenu(event->globalPos(), event->reason() != QContextMenuEvent::Mouse);
}

void GridView::ShowRowMenu(const QPoint& globalPos, bool fromKeyboard)
{
    std::unique_ptr<QMenu> menu(NewRowMenu());
    if (menu->isEmpty())
        return;
    menu->popup(globalPos);
    // From the keyboard the first action is highlighted, as in native menus,
    // so that Enter takes it.
    const QList<QAction*> actions = menu->actions();
    const auto first = std::find_if(actions.begin(), actions.end(),
                                    [](const QAction* a) { return a->isEnabled() && !a->isSeparator(); });
    if (fromKeyboard && first != actions.end())
        menu->setActiveAction(*first);
    QEventLoop untilClosed;
    connect(menu.get(), &QMenu::aboutToHide, &untilClosed, &QEventLoop::quit);
    untilClosed.exec();
}

// The row buttons' actions with their keys (the default one Enter), then
// Copy; on a group row, Expand or Collapse, then Copy of the group's rows.
QMenu* GridView::NewRowMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName("mnuRow");
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return menu;
    if (buttons_ && OnDataRow() && buttons_->Offered(current)) {
        for (int column = buttons_->FirstColumn(); column < buttons_->FirstColumn() + buttons_->ColumnCount();
             ++column) {
            const int button = buttons_->ButtonOfColumn(column);
            const GridButton& definition = buttons_->Button(button);
            QAction* action =
                AddMenuAction(menu, definition.Caption,
                              button == buttons_->DefaultButton() ? QKeySequence(Qt::Key_Return) : definition.Shortcut,
                              [this, button] { buttons_->Press(button); });
            action->setIcon(Picture(definition.Picture));
            action->setEnabled(buttons_->Available(button));
        }
        menu->addSeparator();
    } else if (GroupRowDelegate::IsGroupRow(current)) {
        const QPersistentModelIndex group = current.siblingAtColumn(0);
        if (isExpanded(group))
            AddMenuAction(menu, "Collapse", QKeySequence(Qt::Key_Left), [this, group] { collapse(group); });
        else
            AddMenuAction(menu, "Expand", QKeySequence(Qt::Key_Right), [this, group] { expand(group); });
        menu->addSeparator();
    }
    AddMenuAction(menu, "Copy", QKeySequence::Copy, [this] {
        CopySelectedRows();
    })->setEnabled(!SelectedRowsText().isEmpty());
    return menu;
}

// The key is the grid's own, shown in the menu as a reminder.
QAction* GridView::AddMenuAction(QMenu* menu, const QString& text, const QKeySequence& key,
                                 const std::function<void()>& act)
{
    QAction* action = menu->addAction(text, this, act);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

} // namespace k4::gui
