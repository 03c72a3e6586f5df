#include "widgets/GridFilterBox.h"

#include "widgets/DataSetModel.h"
#include "widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace k4::gui {

GridFilterBox::GridFilterBox(QWidget* parent, const char* name) : QWidget(parent)
{
    edit_ = new QLineEdit(this);
    edit_->setObjectName(name);
    edit_->setPlaceholderText("Filter (Ctrl+F)");
    edit_->setAccessibleName("Filter");
    edit_->setClearButtonEnabled(true);
    for (QToolButton* clear : edit_->findChildren<QToolButton*>())
        clear->setAccessibleName("Clear filter");
    edit_->installEventFilter(this);
    count_ = new QLabel(this);
    count_->setObjectName(QString(name) + "Count");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_, 1);
    layout->addWidget(count_);
    connect(edit_, &QLineEdit::textChanged, this, &GridFilterBox::Apply);
}

void GridFilterBox::Attach(GridView* view)
{
    view_ = view;
    setFocusProxy(edit_);
    connect(view->model(), &QAbstractItemModel::modelReset, this, &GridFilterBox::ShowCount);
    ShowCount();
}

void GridFilterBox::Focus()
{
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void GridFilterBox::Apply()
{
    view_->DataModel()->SetFilterText(edit_->text());
    ShowCount();
}

void GridFilterBox::ShowCount()
{
    const DataSetModel* model = view_->DataModel();
    const bool filtered = model->Filtered();
    count_->setText(filtered ? QString("%1 of %2 rows").arg(model->ShownRowCount()).arg(model->Rows().RecordCount())
                             : QString());
    count_->setVisible(filtered);
    view_->SetFilterNote(filtered ? "No rows contain \"" + edit_->text().simplified() + "\"." : QString());
}

bool GridFilterBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !edit_->text().isEmpty()) {
            edit_->clear();
            return true;
        }
        if (key->key() == Qt::Key_Down && view_) {
            view_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace k4::gui
