#pragma once
// The task details window: every field of the current upload task.
#include "widgets/DetailWindow.h"

namespace k4::gui {

class TfrmTaskEditor : public DetailWindow {
    Q_OBJECT
public:
    explicit TfrmTaskEditor(QWidget* owner);
};

} // namespace k4::gui
