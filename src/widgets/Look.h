#pragma once
// The look every window of the dashboard shares.
class QLabel;
class QWidget;

namespace k4::gui {

// A small desktop font, which the fixed window sizes were laid out for, on a
// window-coloured background.
void ApplyWindowLook(QWidget* window);

// A label that shows a value in a dialog; its text can be selected and copied.
QLabel* ValueLabel(const char* objectName, QWidget* parent);

} // namespace k4::gui
