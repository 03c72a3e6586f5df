#pragma once
// The page control: pages with their tabs on the right edge, each tab's picture
// upright at the top and its text running from top to bottom below it. With
// the focus, the current tab carries a focus frame, and Up and Down move along
// the tabs as Left and Right do. The tabs do not scroll: the page control is at
// least as tall as all of them, so that a window too short for them grows;
// only where the screen itself is too short (a large scale) do scroll buttons
// keep every tab reachable instead of cutting the last.
#include <QTabBar>
#include <QTabWidget>

namespace k4::gui {

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit PageTabBar(QWidget* parent);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace k4::gui
