#pragma once
// The task details window: every field of the current upload task.
#include "widgets/DetailWindow.h"

namespace k4::gui {

class TaskDetailsWindow : public DetailWindow {
    Q_OBJECT
public:
    explicit TaskDetailsWindow(QWidget* owner);
};

} // namespace k4::gui
