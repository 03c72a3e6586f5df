#pragma once
// What a window remembers between runs, in the user's settings (QSettings:
// on Linux ~/.config/Orvane/K4Support.conf): its place, size and maximised
// state, its current page and the widths its grids' resizable columns were
// given. Grids are told apart by their object names.
class QTabWidget;
class QWidget;

namespace k4::gui {

// Leaves the window as it is where nothing is remembered.
void RestoreWindowState(QWidget* window, QTabWidget* pages);
void SaveWindowState(const QWidget* window, const QTabWidget* pages);
// Keeps the window's frame on its screen's available area (without the task
// bar): no larger than that area, and placed on it, so that at a large scale
// neither its top nor its status row is off screen.
void FitToScreen(QWidget* window);

} // namespace k4::gui
