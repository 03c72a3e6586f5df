#pragma once
// The page control: pages with their tabs on the right edge, each tab's picture
// upright at the top and its text running from top to bottom below it.
#include <QTabBar>
#include <QTabWidget>

namespace k4::gui {

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent);
};

class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace k4::gui
