#pragma once
// What accessibility tools read of a grid: a table of cells as Qt's own tree
// gives it (a header row, then one cell per column of each row shown, numbered
// as the view numbers them in its events), except that a row spanning the grid
// (a group row) is one cell holding the group's name, not one per column.
namespace k4::gui {

// Makes every GridView answer accessibility tools through this table; once per
// program, before the first grid is read.
void InstallGridAccessibility();

} // namespace k4::gui
