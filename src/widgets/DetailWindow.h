#pragma once
// A read-only window on the current row of a data set: its fields in a vertical
// grid, its problems below. Not modal; it follows the current row, closing it
// hides it, and showing it again brings it to the front.
#include <QWidget>

#include <string>
#include <vector>

class QPlainTextEdit;
class QTreeView;

namespace k4 {
class DataSet;
}

namespace k4::gui {

class RecordModel;

class DetailWindow : public QWidget {
    Q_OBJECT
public:
    // owner: the main window, on which the window is centred when shown.
    DetailWindow(QWidget* owner, const QString& caption, QSize clientSize, std::vector<std::string> fields);

    // The data set exists only after the window; nothing is shown before.
    void Bind(DataSet& data);
    void ShowDetails();

    QTreeView* Fields() const { return fieldsGrid_; }
    QPlainTextEdit* Problems() const { return memText_; }

private:
    void ShowProblems();

    QWidget* owner_;
    std::vector<std::string> fieldNames_;
    RecordModel* record_ = nullptr;
    QTreeView* fieldsGrid_;
    QPlainTextEdit* memText_;
};

} // namespace k4::gui
