#pragma once
// Binds a tree view to a data set model, directly or through a proxy, and keeps
// the data set's current row and the view's current row in step both ways:
// focusing a row makes it the data set's current row, and a new current row of
// the data set is selected in every view bound to it.
#include "widgets/DataSetModel.h"
#include "widgets/GroupRowDelegate.h"

#include <QObject>

#include <vector>

class QAbstractProxyModel;
class QTreeView;

namespace k4::gui {
class GridView;
}

namespace k4::gui {

struct GridLook {
    bool Headers = false; // and, with them, sorting by a click on a header
    bool HorizontalLines = true;
    bool WrapRows = false; // rows grow to show wrapped text
    bool UniformRows = true;
    // Grouped grids: the worst result of a group, drawn as an LED in its row.
    GroupRowDelegate::GroupResultFunction GroupResult = {};
};

// A grid: a frame named like the grid holding the tree view named like its view.
GridView* NewGridView(QWidget* parent, const char* gridName, const char* viewName);

class DataSetView : public QObject {
    Q_OBJECT
public:
    // Sets the model (the proxy when given) on the view and the look every
    // grid shares; owned by the view.
    DataSetView(QTreeView* view, DataSetModel* model, QAbstractProxyModel* proxy = nullptr, const GridLook& look = {});

    QTreeView* View() const { return view_; }

    // Fixed columns (pictures, buttons) keep their width; where the grid has
    // room for it, at least their caption's.
    void FixColumn(int column, int width);
    // Columns of texts of a known width (dates): the user may resize them. In
    // a narrow grid they give way first, down to their caption's width, so
    // that the stretched names and reasons stay readable; one the user sized
    // keeps that width.
    void SizeColumn(int column, int width);
    // Whether the column's width is the layout's, not one the user gave.
    bool FollowsLayout(int column) const;
    void StretchColumn(int column);
    // As wide as its widest text; the stretched columns give way first.
    void FitColumn(int column);

    // Opens every group (a no-op while none has closed or appeared since).
    void ExpandGroups();
    // The data set row of a view index; -1 for a group row.
    int DataRowOf(const QModelIndex& viewIndex) const;
    QModelIndex ViewIndexOf(int dataRow, int column = 0) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FixedColumn {
        int Column;
        int Width;
        int CaptionWidth;
    };
    struct SizedColumn {
        int Column;
        int Width; // as set, or as the user made it
        int CaptionWidth;
        bool User = false; // the user's width, kept as it is
    };
    void WatchWidth();
    void FitFixedColumns();
    // The narrowest the sized columns may become to leave the stretched ones
    // their room; each keeps at least its caption.
    void FitSizedColumns(int room);
    void AfterReset();
    void ShowCurrentRow();
    void ViewCurrentChanged(const QModelIndex& current);

    QTreeView* view_;
    DataSetModel* model_;
    QAbstractProxyModel* proxy_;
    std::vector<FixedColumn> fixedColumns_;
    std::vector<SizedColumn> sizedColumns_;
    bool fitting_ = false; // our own resizing, not the user's
    bool showingCurrent_ = false;
    bool allExpanded_ = false;
};

} // namespace k4::gui
