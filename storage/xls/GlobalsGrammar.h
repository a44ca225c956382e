#pragma once
// The globals substream grammar: the book-level records from BOF to EOF, in
// the order the format gives them, typed where a class reads them.

#include "storage/xls/Reader.h"

namespace Xls::Load {

// The records after BOF; stops after the EOF record or at the stream's end.
void Globals(CReader& reader);

// BOF and then the grammar, into the substream.
void ReadGlobals(CComStreamWrapper& stream, CSubstream& globals);

} // namespace Xls::Load
