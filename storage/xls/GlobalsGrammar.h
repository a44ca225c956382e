#pragma once
// The globals substream grammar: the book-level records from BOF to EOF, in
// the order the format gives them, typed where a class reads them.

#include "storage/xls/Reader.h"

#include <cstdint>
#include <vector>

namespace Xls::Load {

// The records after BOF; stops after the EOF record or at the stream's end.
void Globals(CReader& reader);

// BOF and then the grammar, into the substream. With sharedTexts, the SST's
// strings go there and the record keeps none; with passSharedStrings they
// are passed over unread (the record keeps its counts only).
void ReadGlobals(CComStreamWrapper& stream, CSubstream& globals, CSharedTexts* sharedTexts = nullptr,
                 bool passSharedStrings = false);

// The sheet identifiers of the BoundSheet8 records, in order: RRTabId's
// when it gives each record one, none zero and none twice; otherwise (an
// empty or damaged list, as some writers leave) 1, 2, ... in record order.
std::vector<std::uint16_t> SheetTabIds(const CSubstream& globals);
// The RRTabId record when SheetTabIds takes its identifiers, else null.
const Records::CRRTabId* UsableRRTabId(const CSubstream& globals);

} // namespace Xls::Load
