#pragma once
// A sunken pane of the status row: a caption in the window text colour or in
// red, and a hint that shows on the pane only where the pane shows hints.
#include <QLabel>

namespace k4 {
struct PaneText;
}

namespace k4::gui {

class StatusPane : public QLabel {
    Q_OBJECT
public:
    StatusPane(QWidget* parent, const char* name, bool showHint);

    void SetPane(const PaneText& pane);
    const QString& Hint() const { return hint_; }

private:
    bool showHint_;
    QString hint_;
};

// A pane that shows the current date and time and keeps it current.
class ClockPane : public QLabel {
    Q_OBJECT
public:
    explicit ClockPane(QWidget* parent);

private:
    void Tick();
};

} // namespace k4::gui
