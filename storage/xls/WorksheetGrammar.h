#pragma once
// The worksheet substream grammar: the records after a sheet's BOF up to its
// EOF, in the order the format gives them; cell, row, column, merge and
// window records typed, every other record kept whole and in order.

#include "storage/xls/Reader.h"

namespace Xls::Grammar {

// The records after BOF; stops after the EOF record or at the stream's end.
void Worksheet(Load::CReader& reader);

// An embedded chart: BOF, then every record up to and including its EOF.
bool ChartSubstream(Load::CReader& reader);

// Whether a record of that id is one of the sheet settings (calculation,
// printing, page setup, protection) that may stand before or after Dimensions.
bool IsSettingsRecord(std::uint16_t id);

// Whether a record of that id is one that stands before the cell table:
// the settings, the columns, sort and filter, Dimensions.
bool StandsBeforeCellTable(std::uint16_t id);

// Whether a record of that id belongs to the cell table.
bool IsCellRecord(std::uint16_t id);

} // namespace Xls::Grammar

namespace Xls::Load {
// BOF and then the worksheet grammar, into the substream; with
// passCellTable the cell table is read past and not kept, with cells its
// records go to that consumer as they are read (when it begins them); a
// passed-over table shows its Formula records to passedFormulas; the
// sheet's objects are spent against objects when it is given.
void ReadWorksheet(CComStreamWrapper& stream, CSubstream& worksheet, bool passCellTable = false,
                   CCellConsumer* cells = nullptr, CPassedFormulas* passedFormulas = nullptr,
                   WbLib::CLoadBudget* objects = nullptr);
// A substream that is only copied (macro sheets, VBA module sheets): BOF and
// every record up to its own EOF, embedded BOF ... EOF pairs included, none
// of them typed, so each writes back the bytes read.
void ReadWholeSubstream(CComStreamWrapper& stream, CSubstream& substream);
} // namespace Xls::Load
