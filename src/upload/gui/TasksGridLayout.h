#pragma once
// The Tasks page grid: upload jobs grouped by practice and project, newest
// first, with the provider picture, the dates, the row buttons and the LED.
#include "widgets/GridPage.h"

namespace k4::gui {

GridPageLayout TasksGridLayout();

} // namespace k4::gui
