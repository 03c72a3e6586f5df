#pragma once
// A sunken pane of the status row: a caption in the window text colour or in
// red, and a hint that shows on the pane only where the pane shows hints.
#include "platform/DateTime.h"

#include <QLabel>

#include <string>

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

// The pane that says when the data shown were read, and when a refresh failed
// that it shows older results.
class CheckPane : public StatusPane {
    Q_OBJECT
public:
    explicit CheckPane(QWidget* parent);

    // at: the time the run began.
    void Checked(TDateTime at);
    void Failed(TDateTime at, const std::string& why);

private:
    TDateTime shown_ = 0; // the time of the results shown; 0 before any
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
