#pragma once
// A BIFF8 parsed formula as it lies in a record body: where its tokens and
// their extra data are, found without making an object per token. The load
// turns these bytes into formula text directly; formulas held as token
// objects are first written back into bytes of the same layout.

#include "storage/xls/FormulaTokens.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Xls::Load::Formulas {

struct CFormulaBytes {
    // The bytes of the tokens read (a last token may run past cce, as the
    // reader lets it), then the extra data of the tokens that own some.
    const std::uint8_t* tokens = nullptr;
    std::uint32_t tokenBytes = 0;
    const std::uint8_t* extras = nullptr;
    std::uint32_t extraBytes = 0;
    // Tokens read, and whether the list stopped at a byte no token starts
    // with (such a formula gives no text).
    std::uint32_t count = 0;
    bool cut = false;
    // The first token's first byte, 0 without tokens.
    std::uint8_t firstPtg = 0;
};

// Lays out the formula whose cce tokens start at rgce, in a body that ends
// at end. True when the token reader would read it without an error, with
// the same tokens and extra data; false otherwise (a count or token that
// runs past end): the caller then reads it the ordinary way, which reports
// the fault.
bool Scan(const std::uint8_t* rgce, const std::uint8_t* end, std::uint16_t cce, CFormulaBytes& formula);
// The same for a formula that starts with its 16-bit cce field.
bool ScanWithCce(const std::uint8_t* body, const std::uint8_t* end, CFormulaBytes& formula);

// The size of the whole token at p, first byte included; 0 or less for a
// byte no token starts with or a token that runs past end.
std::int32_t TokenSize(const std::uint8_t* p, const std::uint8_t* end);
// Whether a token with this first byte owns extra data.
bool OwnsExtra(std::uint8_t ptg);
// The size of the extra data that a token with this first byte owns at p;
// 0 when it runs past end.
std::uint32_t ExtraSize(std::uint8_t ptg, const std::uint8_t* p, const std::uint8_t* end);

// A key that two cell formulas share when they are the same but for
// relative references that lie at the same distance from each formula's
// cell (row, column): copies of one formula, whose texts compile to the same
// formula relative to the cell (a shared formula's offsets included). None
// for formulas whose text may compile otherwise elsewhere or that the key
// does not describe: shared-formula pointers, extra data, areas whose
// corners are fixed differently (copied, their corners may trade places),
// operators that join references into new ones, and names unless withNames:
// a defined name's token is keyed by its bytes, for a caller whose names
// read alike at every cell the key is used for. The key is written at the
// start of key, which is grown as needed and keeps what lies past the key;
// its length is returned, 0 for no key.
std::size_t ShapeKey(const CFormulaBytes& formula, std::uint16_t row, std::uint16_t column, std::string& key,
                     bool withNames);

// The last formula with a shape key met in one column, by which a later
// Formula record of the column is known to share its key without being
// scanned and keyed token by token: the same tokens byte for byte but for
// the rows of relative references, each at the same distance from its
// cell. Held apart from the shape it names.
class CColumnCopy {
public:
    // Keeps a formula that ShapeKey keyed, met at row; false, with nothing
    // kept, for one whose key reads its row otherwise (offsets of a shared
    // formula).
    bool Keep(const CFormulaBytes& formula, std::uint16_t row);
    void Forget() { m_tokens.clear(); }
    // Whether the cce bytes of tokens at rgce, met at row, are a copy of
    // the formula kept: such a record scans as it did, to the same count of
    // tokens without extra data, and has its key. Becomes the formula kept.
    bool Copy(const std::uint8_t* rgce, std::uint16_t cce, std::uint16_t row);

private:
    std::vector<std::uint8_t> m_tokens;
    // Where the row of each relative reference lies in m_tokens.
    std::vector<std::uint16_t> m_rows;
    std::uint16_t m_row = 0;
};

// Holds the bytes of formulas kept as token objects (a record read the
// ordinary way, a name's formula).
class CFormulaBuffer {
public:
    CFormulaBytes Of(const Structures::ParsedFormula& formula, bool cut = false);

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace Xls::Load::Formulas
