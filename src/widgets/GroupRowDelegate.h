#pragma once
// The tree column of a grouped grid, where group rows start and span the grid.
// A group row is drawn as a band with the group's value and, where the grid
// has a group result lookup, the LED of the group's worst result; the grid
// draws nothing of its own for it.
#include "widgets/GridCellDelegate.h"

#include <functional>
#include <string>

namespace k4::gui {

class GroupRowDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    using GroupResultFunction = std::function<int(const std::string& group)>;

    GroupRowDelegate(QObject* parent, GroupResultFunction groupResult);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The band behind a group row, also under its expand button.
    static void PaintBand(QPainter* painter, const QRect& rect, bool selected, const QPalette& palette);
    static bool IsGroupRow(const QModelIndex& index);

    // Offsets of the LED and the text from the content area of a group row
    // that shows its result.
    static constexpr int LedFromRight = 20;
    static constexpr int LedFromTop = 14;
    static constexpr int TextFromLeft = 20;
    static constexpr int TextFromTop = 17;
    static constexpr int ResultRowHeight = 34;

private:
    void PaintGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    GroupResultFunction groupResult_;
};

} // namespace k4::gui
