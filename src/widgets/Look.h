#pragma once
// The look every window of the dashboard shares.
class QWidget;

namespace k4::gui {

// A small desktop font, which the fixed window sizes were laid out for, on a
// window-coloured background.
void ApplyWindowLook(QWidget* window);

} // namespace k4::gui
