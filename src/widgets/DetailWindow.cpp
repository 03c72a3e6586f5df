#include "widgets/DetailWindow.h"

#include "widgets/GridCellDelegate.h"
#include "widgets/Look.h"
#include "widgets/RecordModel.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {

constexpr int CaptionColumnWidth = 127;
constexpr double CaptionShade = 0.06;

// The field names on a shaded ground, as a vertical grid shows its captions.
class CaptionDelegate : public GridCellDelegate {
public:
    using GridCellDelegate::GridCellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->fillRect(option.rect, BaseToward(option.palette, QPalette::Highlight, CaptionShade));
        GridCellDelegate::paint(painter, option, index);
    }
};

QTreeView* NewFieldGrid(QWidget* parent)
{
    auto* grid = new QTreeView(parent);
    grid->setObjectName("grdFields");
    grid->setHeaderHidden(true);
    grid->setRootIsDecorated(false);
    grid->setIndentation(0);
    grid->setUniformRowHeights(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setItemDelegate(new GridCellDelegate(grid));
    grid->setItemDelegateForColumn(0, new CaptionDelegate(grid));
    return grid;
}

QPlainTextEdit* NewProblemsMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName("memText");
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return memo;
}

QGroupBox* NewBox(const QString& caption, QWidget* content, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(content);
    return box;
}

} // namespace

DetailWindow::DetailWindow(QWidget* owner, const QString& caption, QSize clientSize, std::vector<DetailField> fields)
    : QWidget(owner, Qt::Tool), owner_(owner), fields_(std::move(fields))
{
    setWindowTitle(caption);
    resize(clientSize);
    ApplyWindowLook(this);
    fieldsGrid_ = NewFieldGrid(this);
    memText_ = NewProblemsMemo(this);
    fieldsGrid_->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(NewBox("Properties", fieldsGrid_, this), 3);
    layout->addWidget(NewBox("Problems", memText_, this), 2);
    layout->addWidget(buttons);
}

void DetailWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    close();
    event->accept();
}

// Ctrl+C in the grid copies the whole value, not the cell the click was on.
bool DetailWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != fieldsGrid_ || event->type() != QEvent::KeyPress ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) || !fieldsGrid_->currentIndex().isValid())
        return QWidget::eventFilter(watched, event);
    QGuiApplication::clipboard()->setText(fieldsGrid_->currentIndex().siblingAtColumn(1).data().toString());
    return true;
}

void DetailWindow::Bind(DataSet& data)
{
    record_ = new RecordModel(data, fields_, this);
    fieldsGrid_->setModel(record_);
    fieldsGrid_->header()->setStretchLastSection(true);
    fieldsGrid_->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    fieldsGrid_->header()->resizeSection(0, CaptionColumnWidth);
    connect(record_, &RecordModel::RecordChanged, this, &DetailWindow::ShowProblems);
    ShowProblems();
}

void DetailWindow::ShowDetails()
{
    if (!isVisible() && owner_) {
        QRect frame = rect();
        frame.moveCenter(owner_->geometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

void DetailWindow::ShowProblems()
{
    const QString text = record_->Text("TEXT").replace("\r\n", "\n");
    if (memText_->toPlainText() != text)
        memText_->setPlainText(text);
}

} // namespace k4::gui
