#include "widgets/PageControl.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>

namespace k4::gui {

namespace {
constexpr int TabPicture = 20;
constexpr int TabPadding = 7;
constexpr int TabGap = 5;
constexpr int TabThickness = 34;
} // namespace

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new PageTabBar(this));
    setTabPosition(QTabWidget::East);
    setDocumentMode(false);
}

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent)
{
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone); // the least height holds every whole text
}

// As tall as the tabs below where the bar sits.
QSize PageControl::minimumSizeHint() const
{
    QSize least = QTabWidget::minimumSizeHint();
    least.setHeight(std::max(least.height(), tabBar()->y() + tabBar()->sizeHint().height()));
    return least;
}

void PageControl::resizeEvent(QResizeEvent* event)
{
    tabBar()->setUsesScrollButtons(height() < tabBar()->y() + tabBar()->sizeHint().height());
    QTabWidget::resizeEvent(event);
}

QSize PageTabBar::tabSizeHint(int index) const
{
    QFont bold = font(); // the current tab's text is bold
    bold.setBold(true);
    const int textLength = QFontMetrics(bold).horizontalAdvance(tabText(index));
    return {TabThickness, TabPadding + TabPicture + TabGap + textLength + TabPadding};
}

void PageTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        const QString text = tab.text;
        const QIcon icon = tab.icon;
        tab.text.clear();
        tab.icon = QIcon();
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);

        const QRect& r = tab.rect;
        const bool selected = tab.state & QStyle::State_Selected;
        const QRect pictureRect(r.center().x() - TabPicture / 2, r.top() + TabPadding, TabPicture, TabPicture);
        painter.drawPixmap(pictureRect, icon.pixmap(TabPicture, TabPicture));

        painter.save();
        QFont font = painter.font();
        font.setBold(selected);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect textArea(r.left(), pictureRect.bottom() + TabGap, r.width(),
                             r.bottom() - pictureRect.bottom() - TabGap);
        painter.translate(textArea.center());
        painter.rotate(90);
        const QRect rotated(-textArea.height() / 2, -textArea.width() / 2, textArea.height(), textArea.width());
        painter.drawText(rotated, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.restore();
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r.adjusted(3, 3, -3, -3);
            focus.state |= QStyle::State_KeyboardFocusChange;
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
}

void PageTabBar::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        QTabBar::keyPressEvent(event);
        return;
    }
    const int next = currentIndex() + step;
    if (next >= 0 && next < count())
        setCurrentIndex(next);
    event->accept();
}

} // namespace k4::gui
