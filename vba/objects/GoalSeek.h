#pragma once
// The seam through which a range's GoalSeek reaches the application's goal
// seek: it varies the changing cell until the formula cell gives the goal.

#include "foundation/CellReference.h"

#include <functional>

namespace Spreadsheet {
class Book;
}

namespace VBE {

// True when the goal was reached within the precision.
using GoalSeeker = std::function<bool(Spreadsheet::Book& book, const _st_address& formulaCell, double goal,
                                      const _st_address& changingCell, double precision)>;
// An empty function removes it.
void InstallGoalSeeker(GoalSeeker seeker);
const GoalSeeker& InstalledGoalSeeker();

} // namespace VBE
