#pragma once
// Reads BIFF8 parsed formulas from a record body: the token list of cce
// bytes, then the extra data its tokens own. Every count read from the file
// is checked against the bytes left before anything is allocated for it.

#include "storage/xls/FormulaTokens.h"
#include "storage/xls/StreamWrapper.h"

namespace Xls::Load {

// The tokens of rgce from the stream's position. An unknown first byte,
// attribute or extended type ends the list there (truncated is then set).
Structures::Rgce::Rgce ReadRgce(CComStreamWrapper& stream, std::uint16_t cce, bool* truncated = nullptr);
// The extra data of the tokens, in the order of the tokens that own one.
std::vector<Structures::Ptg::Extra::Ptr> ReadRgcb(CComStreamWrapper& stream, const Structures::Rgce::Rgce& rgce);
// One cached array element; an unknown type byte leaves the holder empty.
Structures::Ser::Arr ReadSerAr(CComStreamWrapper& stream);

// cce (16 bits), the tokens and their extra data. When the token list ends
// early the extra data is read from the end of rgce.
void ReadParsedFormula(CComStreamWrapper& stream, Structures::CellParsedFormula& formula, bool* truncated = nullptr);
void ReadParsedFormula(CComStreamWrapper& stream, Structures::SharedParsedFormula& formula,
                       bool* truncated = nullptr);
void ReadParsedFormula(CComStreamWrapper& stream, Structures::ArrayParsedFormula& formula, bool* truncated = nullptr);
// A name's formula: cce comes from the Lbl record.
void ReadParsedFormula(CComStreamWrapper& stream, Structures::NameParsedFormula& formula, std::uint16_t cce,
                       bool* truncated = nullptr);

// The one token of an external name's definition after its first byte, or
// null for a first byte that has none.
Structures::Ext::Ptr ReadExtToken(CComStreamWrapper& stream, std::uint8_t ptg);

} // namespace Xls::Load
