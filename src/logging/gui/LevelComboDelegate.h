#pragma once
// The logging level cell of the components grid: the level's picture and name,
// and a drop-down of the five levels that posts the committed one at once.
#include "widgets/PictureDelegate.h"

#include <functional>

namespace k4::gui {

class LevelComboDelegate : public PictureDelegate {
    Q_OBJECT
public:
    // chosen: called with the row's index and the level the user chose.
    using ChosenHandler = std::function<void(const QModelIndex& index, int level)>;
    // componentColumn: the column naming the row's component.
    LevelComboDelegate(QObject* parent, int componentColumn, ChosenHandler chosen);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void CommitAndClose(QWidget* editor);

    int componentColumn_;
    ChosenHandler chosen_;
};

} // namespace k4::gui
