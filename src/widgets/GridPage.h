#pragma once
// A page that is one grouped grid over a data set, with picture columns and
// row buttons, under a filter box: the Events and the Tasks page.
#include "widgets/ButtonColumnDelegate.h"
#include "widgets/PictureDelegate.h"
#include "widgets/RowPreview.h"

#include <QWidget>

#include <string>
#include <vector>

class QSplitter;
class QTreeView;

namespace k4 {
class DataSet;
}

namespace k4::gui {

class DataSetView;
class GridFilterBox;
class GridView;

constexpr int FitDateTime = -1;
constexpr int PictureColumnWidth = 26;

struct GridColumn {
    std::string Field; // empty for the row buttons, one column each
    const TPictureList* Pictures = nullptr;
    PictureDelegate::TextMode Text = PictureDelegate::TextMode::None;
    int Width = 0;                     // 0 shares the width left over; FitDateTime fits a date and time
    bool Hidden = false;               // in the model (for the details, the report and copies), not shown
    bool FirstLine = false;            // a reason: the first line shown, the whole text as the hint
    const char* Hint = nullptr;        // the field whose whole text is the cell's hint
    const char* Placeholder = nullptr; // shown for an empty text
    QString Caption = {};
};

// The name columns say so when a row has none.
inline constexpr const char* NoName = "(no name)";

struct GridPageLayout {
    std::vector<GridColumn> Columns;
    std::vector<std::string> GroupBy;
    std::string SortField;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    std::vector<GridButton> Buttons;
    int DefaultButton = 0;                  // Enter and a double click on a row press it
    std::vector<PreviewField> Preview = {}; // the current row's whole texts, below the grid
};

class GridPage : public QWidget {
    Q_OBJECT
public:
    // filterName: the object name of the filter box.
    GridPage(QWidget* parent, const char* gridName, const char* viewName, const char* filterName);

    void Bind(DataSet& data, const GridPageLayout& layout, ButtonColumnDelegate::ClickHandler buttonClick);

    QWidget* Grid() const;
    QTreeView* View() const;
    GridFilterBox* Filter() const { return filter_; }
    // What the grid says when it has no rows.
    void SetEmptyText(const QString& text);
    // The same for a page over an item of the practice client's store: none
    // says that nothing is there, and the text adds when nothing can be,
    // because the store is not installed.
    void SetStoreEmptyText(const QString& none);
    DataSetView* Binding() const { return binding_; }
    RowPreview* Preview() const { return preview_; }
    // The row buttons, once bound.
    ButtonColumnDelegate* RowButtons() const;

private:
    int DateTimeWidth() const;

    GridFilterBox* filter_;
    GridView* view_;
    QSplitter* split_;
    DataSetView* binding_ = nullptr;
    RowPreview* preview_ = nullptr;
};

} // namespace k4::gui
