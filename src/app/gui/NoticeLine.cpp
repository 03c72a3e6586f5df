#include "app/gui/NoticeLine.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace k4::gui {

namespace {

// One line whatever the text's length, so that a notice never shifts the
// page: a long one is cut in the middle; its whole is the hint and the
// accessible name.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {1, fontMetrics().height()}; }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

} // namespace

NoticeLine::NoticeLine(QWidget* parent)
    : QFrame(parent), time_(new QLabel(this)), text_(new OneLineLabel(this)), buttons_(new QHBoxLayout)
{
    setObjectName("pnNotice");
    // the palette's own colours, so that a dark or high-contrast scheme keeps it readable
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    time_->setObjectName("lblNoticeTime");
    text_->setObjectName("lblNotice");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    layout->setSpacing(8);
    layout->addWidget(time_);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons_);
    hide();
}

void NoticeLine::Show(const QString& time, const QString& text, const std::vector<NoticeAction>& actions)
{
    // later: the button pressed may be the one whose action says this
    while (QLayoutItem* item = buttons_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const NoticeAction& action : actions) {
        auto* button = new QPushButton(action.Caption, this);
        button->setObjectName("btnNotice" + QString(action.Caption).remove(' '));
        connect(button, &QPushButton::clicked, this, action.Act);
        buttons_->addWidget(button);
    }
    time_->setText(time);
    text_->setText(text);
    text_->setToolTip(text);
    text_->setAccessibleName(text);
    setAccessibleName(time + " " + text);
    show();
    text_->show();
    QAccessibleEvent changed(text_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QSize NoticeLine::minimumSizeHint() const
{
    QPushButton probe(QStringLiteral("Copy path"));
    probe.setFont(font());
    const QMargins margins = layout()->contentsMargins();
    const int withButtons = probe.sizeHint().height() + margins.top() + margins.bottom() + 2 * frameWidth();
    const QSize own = QFrame::minimumSizeHint();
    return {own.width(), std::max(own.height(), withButtons)};
}

QSize NoticeLine::sizeHint() const
{
    return {QFrame::sizeHint().width(), minimumSizeHint().height()};
}

void NoticeLine::Clear()
{
    text_->clear();
    text_->setAccessibleName({});
    hide();
}

} // namespace k4::gui
