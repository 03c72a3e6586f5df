#include "logging/gui/LevelComboDelegate.h"

#include "widgets/CommitComboBox.h"

#include <QKeyEvent>

namespace k4::gui {

LevelComboDelegate::LevelComboDelegate(QObject* parent, int componentColumn, ChosenHandler chosen)
    : PictureDelegate(parent, LoggingLevelPictures(), TextMode::Description), componentColumn_(componentColumn),
      chosen_(std::move(chosen))
{
}

QWidget* LevelComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* box = new CommitComboBox(parent);
    box->setObjectName("cmbComponentLevel");
    // a screen reader names the component, not only the level shown (on
    // Linux a drop-down's accessible name is its value, so the description too)
    const QString name = "Logging level of " + index.siblingAtColumn(componentColumn_).data().toString();
    box->setAccessibleName(name);
    box->setAccessibleDescription(name);
    for (const PictureEntry& level : LoggingLevelPictures())
        box->addItem(Picture(level.Name), level.Description, level.Value);
    // A committed choice posts at once, as a click on an item of a drop-down list does.
    auto* self = const_cast<LevelComboDelegate*>(this); // the signals are not const
    connect(box, &CommitComboBox::Committed, self, [self, box] {
        if (box->isVisible()) // leaving the cell has closed it already
            self->CommitAndClose(box);
    });
    return box;
}

void LevelComboDelegate::CommitAndClose(QWidget* editor)
{
    emit commitData(editor);
    emit closeEditor(editor);
}

// Enter commits at once: the base class would queue it behind the box's own.
bool LevelComboDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* box = qobject_cast<CommitComboBox*>(object);
    if (box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CommitAndClose(box);
            return true;
        }
    }
    return PictureDelegate::eventFilter(object, event);
}

void LevelComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<CommitComboBox*>(editor);
    box->SetCommitted(box->findData(index.data(Qt::EditRole)));
}

void LevelComboDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    const QVariant chosen = static_cast<QComboBox*>(editor)->currentData();
    const QVariant shown = index.data(Qt::EditRole);
    if (chosen.isValid() && (!shown.isValid() || chosen.toInt() != shown.toInt()))
        chosen_(index, chosen.toInt());
}

void LevelComboDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

} // namespace k4::gui
