#pragma once
// Names for screen readers and for scripts that drive the window over the
// accessibility bus.
class QWidget;

namespace k4::gui {

// Gives every widget below root (root included) that has no accessible name
// one: a field its label's text, a button or box its caption, any other its
// object name. Widgets without any of these stay unnamed.
void NameForAccessibility(QWidget* root);

} // namespace k4::gui
