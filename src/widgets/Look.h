#pragma once
// The look every window of the dashboard shares: the system's font at the
// user's zoom, and colours taken from the palette, so that a dark or a
// high-contrast scheme keeps every text readable.
#include <QColor>
#include <QPalette>

#include <functional>

class QLabel;
class QWidget;

namespace k4::gui {

// The system's font at the zoom, on a window-coloured background.
void ApplyWindowLook(QWidget* window);

// The text size of the dashboard's windows in percent of the system's font,
// remembered per user.
int Zoom();
// Clamped to 50..300 and remembered; every window with the look follows.
void SetZoom(int percent);
// Ctrl+plus (or Ctrl+=), Ctrl+minus and Ctrl+0 zoom the window; zoomed hears
// the new percentage.
void AddZoomKeys(QWidget* window, const std::function<void(int percent)>& zoomed);

// A ground between the palette's base and another of its roles (amount 0 to
// 1): bands and quiet selections under the palette's own text colour.
QColor BaseToward(const QPalette& palette, QPalette::ColorRole role, double amount);
// A red for text on the palette's base or window colour that keeps a
// contrast of 4.5:1 on both.
QColor AlertTextColour(const QPalette& palette);
// The contrast ratio of two colours as WCAG defines it, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// A label that shows a value in a dialog; its text can be selected and copied.
QLabel* ValueLabel(const char* objectName, QWidget* parent);

} // namespace k4::gui
