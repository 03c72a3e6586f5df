#pragma once
// The filter box above a grid: typing narrows the grid to the rows whose texts
// contain every word; Escape clears it, Down goes to the grid. While a filter
// is on, a line beside it says how many rows show ("12 of 340 rows").
#include <QWidget>

class QLabel;
class QLineEdit;

namespace k4::gui {

class DataSetModel;
class GridView;

class GridFilterBox : public QWidget {
    Q_OBJECT
public:
    // name: the object name of the edit box (`edtFilterEvents`).
    GridFilterBox(QWidget* parent, const char* name);

    void Attach(GridView* view);
    QLineEdit* Edit() const { return edit_; }
    QLabel* Count() const { return count_; }
    // Focuses the box with its text selected (Ctrl+F).
    void Focus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    void ShowCount();

    QLineEdit* edit_;
    QLabel* count_;
    GridView* view_ = nullptr;
};

} // namespace k4::gui
