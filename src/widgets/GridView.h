#pragma once
// The tree view of a grid. Under a group row's expand button it draws the
// group's band, with the button level with the group's text; under a selected
// row's indentation, the selection, which is quieter while the grid does not
// have the focus. Rows that wrap their text are laid out again when a column's
// width changes. An empty grid says why it is empty, on screen and to
// accessibility tools (its description).
#include <QTreeView>

namespace k4::gui {

class GridView : public QTreeView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent);

    // The text an empty grid shows; empty for none.
    void SetEmptyText(const QString& text);
    void setModel(QAbstractItemModel* model) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool IsEmpty() const;
    void UpdateEmptyState();

    QString emptyText_;
};

} // namespace k4::gui
