#pragma once
// Goal seek: changes the number in one cell until a formula cell that
// depends on it gives a wanted value.

#include "foundation/CellReference.h"

namespace Spreadsheet {
class Book;
class Cell;
} // namespace Spreadsheet

namespace Tools {

// Searches for a number x for the changing cell such that the target cell
// reads the goal within the tolerance: first x = 0, then brackets
// [-10^k, 10^k] for k = 0..11 around the goal (a target that grows with the
// changing cell), then halves the bracket. True when found: the changing
// cell keeps x. False otherwise: the changing cell gets its old value back.
// A missing book or cell is false at once. Calculation, events and screen
// updating are off for the search and back as they were afterwards.
bool GoalSeek(Spreadsheet::Book* book, Spreadsheet::Cell* changing, Spreadsheet::Cell* target, double goal,
              double tolerance);

// The goal seek over cell addresses of the book, as VBA's Range.GoalSeek
// calls it: cells that do not exist make it fail.
bool GoalSeekAt(Spreadsheet::Book& book, const _st_address& target, double goal, const _st_address& changing,
                double tolerance);

// Gives VBA's Range.GoalSeek this goal seek, or takes it away.
void InstallGoalSeek();
void UninstallGoalSeek();

} // namespace Tools
