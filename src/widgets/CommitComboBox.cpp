/*
 * committed_ is the index last reported through Committed, and Commit emits only when the shown
 * index differs from it. keyPressEvent and wheelEvent set browsing_ around the base handling, so
 * the activated signals those moves raise are ignored. Picks from the open list, Enter and losing
 * focus reach Commit.
 */
#include "widgets/CommitComboBox.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace k4::gui {

CommitComboBox::CommitComboBox(QWidget* parent) : QComboBox(parent)
{
    // the box's own activated also follows the arrow keys of a closed list
    connect(this, &QComboBox::activated, this, [this] {
        if (!browsing_)
            Commit();
    });
}

void CommitComboBox::SetCommitted(int index)
{
    // Blocking signals keeps this change from raising activated or reaching any listener.
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
    committed_ = index;
}

void CommitComboBox::Commit()
{
    if (currentIndex() == committed_)
        return;
    committed_ = currentIndex();
    emit Committed(committed_);
}

void CommitComboBox::keyPressEvent(QKeyEvent* event)
{
    // Enter commits even after arrow-key browsing, since browsing_ is false here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Commit();
        event->ignore(); // a dialog's default button still hears it
        return;
    }
    browsing_ = true;
    QComboBox::keyPressEvent(event);
    browsing_ = false;
}

void CommitComboBox::wheelEvent(QWheelEvent* event)
{
    browsing_ = true;
    QComboBox::wheelEvent(event);
    browsing_ = false;
}

void CommitComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening the list moves focus with PopupFocusReason; committing then would record the value
    // before the user picks.
    if (event->reason() != Qt::PopupFocusReason)
        Commit();
}

} // namespace k4::gui
