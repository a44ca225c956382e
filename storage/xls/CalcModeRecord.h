#pragma once
// The book's calculation mode in each worksheet's CalcMode record: what the
// load takes from it, and the save's copy of it carrying the mode a user or
// a macro set since.

#include "storage/xls/Substream.h"

#include <cstdint>

namespace Spreadsheet {
class Book;
}

namespace Xls::CalcModeRecord {

// The mode the sheet's own CalcMode record gives: 0 manual, 1 automatic;
// any other value (0xFFFF, automatic except tables, too), a short body or
// no record leaves the mode it is given.
std::int32_t ModeOf(const CSubstream& substream, std::int32_t mode);

// The records before the cell table, with CalcMode replaced by a copy
// where the book's mode differs from what it reads as (from automatic), and
// added first among the calculation settings when the sheet has none and
// the book is not automatic. Records left alone are the same objects.
void Update(CSubstream& records, Spreadsheet::Book& book);

} // namespace Xls::CalcModeRecord
