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
class TDataSet;
}

namespace k4::gui {

class DataSetView;

constexpr int FitDateTime = -1;
constexpr int PictureColumnWidth = 26;

struct TGridColumn {
    std::string Field; // empty for the button column
    const TPictureList* Pictures = nullptr;
    PictureDelegate::TText Text = PictureDelegate::TText::None;
    int Width = 0; // 0 shares the width left over; FitDateTime fits a date and time
};

struct TGridPageLayout {
    std::vector<TGridColumn> Columns;
    std::vector<std::string> GroupBy;
    std::string SortField;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    std::vector<TGridButton> Buttons;
    int DefaultButton = 0;
};

class GridPage : public QWidget {
    Q_OBJECT
public:
    GridPage(QWidget* parent, const char* gridName, const char* viewName);

    void Bind(TDataSet& data, const TGridPageLayout& layout, ButtonColumnDelegate::THandler buttonClick);

    QWidget* Grid() const;
    QTreeView* View() const { return view_; }
    DataSetView* Binding() const { return binding_; }

private:
    int DateTimeWidth() const;

    QTreeView* view_;
    DataSetView* binding_ = nullptr;
};

} // namespace k4::gui
