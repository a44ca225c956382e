#pragma once
// Writes parsed formulas in their BIFF8 layouts: each token's first byte
// (and second byte for attribute and extended tokens) and fields, the extra
// data, the cached array elements and the token of an external name.

#include "storage/xls/FormulaTokens.h"
#include "storage/xls/StreamWrapper.h"

namespace Xls::Save {

void WriteRgce(CComStreamWrapper& stream, const Structures::Rgce::Rgce& rgce);
void WriteRgcb(CComStreamWrapper& stream, const std::vector<Structures::Ptg::Extra::Ptr>& rgcb);
void WriteSerAr(CComStreamWrapper& stream, const Structures::Ser::Arr& element);
// cce as a placeholder, the tokens, cce patched with their byte count, then
// the extra data.
void WriteParsedFormula(CComStreamWrapper& stream, const Structures::ParsedFormula& formula);
// The tokens and extra data of a name, returning the token bytes (the Lbl
// record's cce).
std::uint16_t WriteNameFormula(CComStreamWrapper& stream, const Structures::ParsedFormula& formula);

namespace Ext {
// An external name's formula: a 16-bit byte count, patched after the token,
// and the token with its first byte; only the count 0 without a token.
class CPtgItemWriter {
public:
    explicit CPtgItemWriter(CComStreamWrapper& stream) : m_stream(stream) {}
    void Write(const Structures::Ext::PtgItem* token);

private:
    CComStreamWrapper& m_stream;
};
} // namespace Ext

} // namespace Xls::Save
