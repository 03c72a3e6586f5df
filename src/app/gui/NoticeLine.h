#pragma once
// The line above the status row that says what the last action did: the time
// it was said, the text, and the buttons that follow from it ("Copy path",
// "Open folder"). It is one line, its room kept while it is empty, so that a
// notice does not shift the page. A screen reader hears each new notice.
#include <QFrame>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace k4::gui {

struct NoticeAction {
    QString Caption;
    std::function<void()> Act;
};

class NoticeLine : public QFrame {
    Q_OBJECT
public:
    explicit NoticeLine(QWidget* parent);

    // Replaces the notice shown, and its buttons.
    void Show(const QString& time, const QString& text, const std::vector<NoticeAction>& actions);
    void Clear();
    QLabel* Text() const { return text_; }
    // As tall without buttons as with them.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    QLabel* time_;
    QLabel* text_;
    QHBoxLayout* buttons_;
};

} // namespace k4::gui
