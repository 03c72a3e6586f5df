#pragma once
// The tree view of a grid. Under a group row's expand button it draws the
// group's band, with the button level with the group's text; under a selected
// row's indentation, the selection, which is quieter while the grid does not
// have the focus. Rows that wrap their text are laid out again when a column's
// width changes.
#include <QTreeView>

namespace k4::gui {

class GridView : public QTreeView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent);

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace k4::gui
