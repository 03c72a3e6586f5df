#pragma once
// A page that is one grouped grid over a data set, with picture columns and a
// column of row buttons: the Events and the Tasks page.
#include "widgets/ButtonColumnDelegate.h"
#include "widgets/PictureDelegate.h"

#include <QWidget>

#include <string>
#include <vector>

class QTreeView;

namespace k4 {
class DataSet;
}

namespace k4::gui {

class DataSetView;
class GridView;

constexpr int FitDateTime = -1;
constexpr int PictureColumnWidth = 26;

struct GridColumn {
    std::string Field; // empty for the button column
    const TPictureList* Pictures = nullptr;
    PictureDelegate::TextMode Text = PictureDelegate::TextMode::None;
    int Width = 0; // 0 shares the width left over; FitDateTime fits a date and time
    bool Hidden = false; // in the model (for the details and the report), not shown
    bool FirstLine = false; // a reason: the first line shown, the whole text as the hint
    const char* Hint = nullptr; // the field whose whole text is the cell's hint
    const char* Placeholder = nullptr; // shown for an empty text
};

// The name columns say so when a row has none.
inline constexpr const char* NoName = "(no name)";

struct GridPageLayout {
    std::vector<GridColumn> Columns;
    std::vector<std::string> GroupBy;
    std::string SortField;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    std::vector<GridButton> Buttons;
    int DefaultButton = 0;
};

class GridPage : public QWidget {
    Q_OBJECT
public:
    GridPage(QWidget* parent, const char* gridName, const char* viewName);

    void Bind(DataSet& data, const GridPageLayout& layout, ButtonColumnDelegate::ClickHandler buttonClick);

    QWidget* Grid() const;
    QTreeView* View() const;
    // What the grid says when it has no rows.
    void SetEmptyText(const QString& text);
    DataSetView* Binding() const { return binding_; }

private:
    int DateTimeWidth() const;

    GridView* view_;
    DataSetView* binding_ = nullptr;
};

} // namespace k4::gui
