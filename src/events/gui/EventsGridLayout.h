#pragma once
// The Events page grid: report event rules grouped by practice and project,
// with their pictures, the seven row buttons and the LED; the target and the
// findings are columns the grid keeps hidden.
#include "widgets/GridPage.h"

namespace k4::gui {

GridPageLayout EventsGridLayout();

} // namespace k4::gui
