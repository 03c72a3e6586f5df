#pragma once
// The tree view of a grid. Under a group row's expand button it draws the
// group's band, with the button level with the group's text; under a selected
// row's indentation, the selection, which is quieter while the grid does not
// have the focus. Rows that wrap their text are laid out again when a column's
// width changes. An empty grid says why it is empty, on screen and to
// accessibility tools (its description).
//
// From the keyboard: Enter activates the current row (as a double click does:
// `activated`), or presses the row button the arrow keys are on; a button's
// shortcut presses it; Ctrl+C copies the selected rows; the context menu
// (right click, Shift+F10, the Menu key) lists the row's actions.
#include <QTreeView>

#include <functional>

class QMenu;

namespace k4::gui {

class ButtonColumnDelegate;
class DataSetModel;

class GridView : public QTreeView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent);

    // The text an empty grid shows; empty for none.
    void SetEmptyText(const QString& text);
    // While a filter hides every row: what the grid says instead.
    void SetFilterNote(const QString& text);
    void setModel(QAbstractItemModel* model) override;
    // The row buttons, whose actions the keyboard and the context menu reach;
    // activating a data row presses the default one.
    void SetRowButtons(ButtonColumnDelegate* buttons);
    ButtonColumnDelegate* RowButtons() const { return buttons_; }

    // The data set model behind the view (through any proxy).
    DataSetModel* DataModel() const;
    // The selected data rows (a selected group row: its rows), one line each,
    // tab-separated, under a line naming the columns; empty for none.
    QString SelectedRowsText() const;
    // Puts them on the clipboard and says how many went (RowsCopied, 0 for none).
    void CopySelectedRows();
    // Scrolls to the first rows, now and, for a grid not shown yet, when it
    // shows: a hidden view would otherwise open at its current row.
    void ShowFirstRows();
    // The context menu of the current row: a data row's actions, a group
    // row's Expand or Collapse, and Copy. The caller owns it.
    QMenu* NewRowMenu();

signals:
    void RowsCopied(int rows);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool IsEmpty() const;
    void UpdateEmptyState();
    bool OnDataRow() const;
    bool MoveAmongButtons(int step);
    bool PressShortcut(const QKeyEvent* event);
    void ShowRowMenu(const QPoint& globalPos, bool fromKeyboard);
    void AddRowLines(const DataSetModel& data, const QModelIndex& parent, bool groupSelected, QStringList& lines) const;
    QAction* AddMenuAction(QMenu* menu, const QString& text, const QKeySequence& key, const std::function<void()>& act);

    bool firstRowsOnShow_ = false;
    QString emptyText_;
    QString filterNote_;
    ButtonColumnDelegate* buttons_ = nullptr;
};

} // namespace k4::gui
