#pragma once
// The event details window: every field of the current report event rule.
#include "widgets/DetailWindow.h"

namespace k4::gui {

class EventDetailsWindow : public DetailWindow {
    Q_OBJECT
public:
    explicit EventDetailsWindow(QWidget* owner);
};

} // namespace k4::gui
