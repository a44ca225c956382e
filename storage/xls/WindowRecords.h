#pragma once
// A worksheet's window records as the save writes them: its first Window2
// (and the Scl record after it) carry the gridlines, headings and zoom of
// the book's first window onto the sheet where a user or a macro changed
// them; otherwise they stay the source's, byte for byte.

#include "storage/xls/Substream.h"

namespace Spreadsheet {
class Datasheet;
}

namespace Xls::WindowRecords {

// The sheet's records: its first Window2 of its own (not an embedded
// chart's) replaced by a copy with the view's gridline and heading flags
// and zoom where they differ from what the load read from it, and the
// zoom written into the Scl record after it (added after Window2 and PLV
// when there was none and the zoom is not 100 percent). Nothing happens
// when the sheet has no Window2 or the book's first window no view of it.
void Update(CSubstream& records, Spreadsheet::Datasheet& sheet);

} // namespace Xls::WindowRecords
