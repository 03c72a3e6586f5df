#pragma once
// A column of picture buttons in every data row. A click focuses its row first,
// so that the handler acts on the row whose button was pressed.
#include "widgets/GridCellDelegate.h"

#include <QIcon>
#include <QPersistentModelIndex>

#include <functional>
#include <vector>

class QAbstractItemView;

namespace k4::gui {

struct GridButton {
    QString Caption; // shown as the button's hint
    QString Picture;
    bool Visible = true;
};

class ButtonColumnDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(int button)>;

    ButtonColumnDelegate(QAbstractItemView* view, const std::vector<GridButton>& buttons, int defaultButton,
                         ClickHandler handler);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The width the column needs for its visible buttons.
    int ColumnWidth() const;
    // The rectangle of a button in a cell; empty for a hidden button.
    QRect ButtonRect(const QRect& cell, int button) const;

private:
    struct RowButton {
        GridButton Definition;
        QIcon Icon;
    };
    int ButtonAt(const QRect& cell, const QPoint& pos) const; // -1 for none

    QAbstractItemView* view_;
    std::vector<RowButton> buttons_;
    int defaultButton_;
    ClickHandler handler_;
    QPersistentModelIndex pressedIndex_;
    int pressedButton_ = -1;
};

} // namespace k4::gui
