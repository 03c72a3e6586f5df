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
    // label: the caption beside the pane, which accessibility tools read with
    // its text ("Practice code P12345").
    StatusPane(QWidget* parent, const char* name, bool showHint, const QString& label = {});

    void SetPane(const PaneText& pane);
    const QString& Hint() const { return hint_; }

private:
    bool showHint_;
    QString label_;
    QString hint_;
};

// A pane that shows the current date and time and keeps it current, also as
// its accessible name.
class ClockPane : public QLabel {
    Q_OBJECT
public:
    explicit ClockPane(QWidget* parent);

private:
    void Tick();
};

} // namespace k4::gui
