#pragma once
// Row buttons: one column per visible button, so that each button is a cell of
// its own that accessibility tools name by its action and the arrow keys reach.
// A click focuses its row first, so that the handler acts on the row whose
// button was pressed.
#include "widgets/GridCellDelegate.h"

#include <QIcon>
#include <QKeySequence>
#include <QPersistentModelIndex>

#include <functional>
#include <vector>

class QAbstractItemView;

namespace k4::gui {

class DataSetModel;

struct GridButton {
    QString Caption; // shown as the button's hint and named in the row's menu
    QString Picture;
    bool Visible = true;
    QKeySequence Shortcut = {}; // besides Enter, which presses the default button
};

class ButtonColumnDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(int button)>;

    ButtonColumnDelegate(QAbstractItemView* view, const std::vector<GridButton>& buttons, int defaultButton,
                         ClickHandler handler);

    // Takes the columns from the first on, one per visible button, in the view
    // and names them in the model.
    void Install(DataSetModel& model, int firstColumn);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The width of each button column.
    static int ColumnWidth();
    // The rectangle of the button in its cell.
    static QRect ButtonRect(const QRect& cell);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    int FirstColumn() const { return firstColumn_; }
    int ColumnOfButton(int button) const; // -1 for a hidden button
    int ButtonOfColumn(int column) const; // -1 for another column
    int DefaultButton() const { return defaultButton_; }
    const GridButton& Button(int button) const { return buttons_[static_cast<std::size_t>(button)].Definition; }
    // Presses a button for the view's current row; an unavailable one does nothing.
    void Press(int button) const;
    // A button that can work on no row for now, why saying so in its hint, or
    // with an empty why available again: drawn disabled, and its click, key and
    // menu entry do nothing.
    void SetUnavailable(int button, const QString& why);
    bool Available(int button) const;
    // Its caption, and why it cannot work while it cannot.
    QString Hint(int button) const;
    // Which data rows the buttons can act on; every row where none is set.
    // Elsewhere they are not drawn nor listed, and a key that presses one
    // leaves it to the handler to say why nothing can be done.
    void SetOffered(std::function<bool(int dataRow)> offered) { offered_ = std::move(offered); }
    bool Offered(const QModelIndex& index) const;

private:
    struct RowButton {
        GridButton Definition;
        QIcon Icon;
        QString Unavailable = {}; // why it cannot work; empty when it can
    };

    QAbstractItemView* view_;
    std::vector<RowButton> buttons_;
    std::vector<int> columns_; // the button of each column, from the first
    int firstColumn_ = -1;
    int defaultButton_;
    ClickHandler handler_;
    std::function<bool(int dataRow)> offered_;
    QPersistentModelIndex pressedIndex_;
};

} // namespace k4::gui
