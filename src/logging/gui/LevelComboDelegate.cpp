#include "logging/gui/LevelComboDelegate.h"

#include <QComboBox>

namespace k4::gui {

LevelComboDelegate::LevelComboDelegate(QObject* parent, ChosenHandler chosen)
    : PictureDelegate(parent, LoggingLevelPictures(), TextMode::Description), chosen_(std::move(chosen))
{
}

QWidget* LevelComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setObjectName("cmbComponentLevel");
    for (const PictureEntry& level : LoggingLevelPictures())
        box->addItem(Picture(level.Name), level.Description, level.Value);
    // Choosing posts at once, as a click on an item of a drop-down list does.
    auto* self = const_cast<LevelComboDelegate*>(this); // the signals are not const
    connect(box, &QComboBox::activated, self, [self, box] {
        emit self->commitData(box);
        emit self->closeEditor(box);
    });
    return box;
}

void LevelComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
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
