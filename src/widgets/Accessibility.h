#pragma once
// Names for screen readers and for scripts that drive the window over the
// accessibility bus.
class QWidget;

namespace k4::gui {

// Gives every widget below root (root included) that has no accessible name
// one a person understands: a field its label's text, a button or box its
// caption, a window its title, a page its tab's text, a grid its box's title
// or its page's tab. Another control keeps its object name; a container
// without words stays unnamed.
void NameForAccessibility(QWidget* root);

} // namespace k4::gui
