#pragma once
// The cell of a grid: the style's own drawing, an optional horizontal line
// under each row, and the cell's full text as a hint when it is cut.
#include <QStyledItemDelegate>

namespace k4::gui {

// The least height of a grid row: a picture with a little air around it.
constexpr int GridRowHeight = 22;

// The selection of a grid: strong while the grid has the focus, light otherwise,
// so that the shared current row shows in every grid without shouting.
QBrush SelectionBrush(const QWidget* view);

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridCellDelegate(QObject* parent, bool horizontalLines = true);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    void PaintGridLine(QPainter* painter, const QStyleOptionViewItem& option) const;
    // The hint of a cell; empty for none. By default the text when it is cut.
    virtual QString HintText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    bool horizontalLines_;
};

} // namespace k4::gui
