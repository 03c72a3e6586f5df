#pragma once
// A drop-down whose choice counts only when the user commits it: a choice in
// the open list, Enter, or leaving the box. Arrow keys, typing and the wheel
// only move the value shown, so that browsing the values writes nothing.
#include <QComboBox>

namespace k4::gui {

class CommitComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CommitComboBox(QWidget* parent);

    // Shows the item as the committed one, without a signal.
    void SetCommitted(int index);

signals:
    // The value shown differs from the one last committed.
    void Committed(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Commit();

    bool browsing_ = false;
    int committed_ = -1;
};

} // namespace k4::gui
