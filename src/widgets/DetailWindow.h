#pragma once
// A read-only window on the current row of a data set: its fields in a vertical
// grid under labels a person reads, its problems below, a Close button. Not
// modal; it follows the current row, Close or Escape hides it, and showing it
// again brings it to the front. It may be resized so that long values show
// whole; a selected field's value is copied with Ctrl+C.
#include "widgets/RecordModel.h"

#include <QWidget>

#include <string>
#include <vector>

class QPlainTextEdit;
class QTreeView;

namespace k4 {
class DataSet;
}

namespace k4::gui {

class DetailWindow : public QWidget {
    Q_OBJECT
public:
    // owner: the main window, on which the window is centred when shown.
    DetailWindow(QWidget* owner, const QString& caption, QSize clientSize, std::vector<DetailField> fields);

    // The data set exists only after the window; nothing is shown before.
    void Bind(DataSet& data);
    void ShowDetails();

    QTreeView* Fields() const { return fieldsGrid_; }
    QPlainTextEdit* Problems() const { return memText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowProblems();

    QWidget* owner_;
    std::vector<DetailField> fields_;
    RecordModel* record_ = nullptr;
    QTreeView* fieldsGrid_;
    QPlainTextEdit* memText_;
};

} // namespace k4::gui
