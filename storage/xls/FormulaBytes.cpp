#include "storage/xls/FormulaBytes.h"

#include "storage/xls/FormulaFields.h"

#include <array>
#include <cstring>

namespace Xls::Load::Formulas {

namespace {

using namespace Xls::Structures;

constexpr std::int32_t UnknownToken = -1;
constexpr std::int32_t PastEnd = -2;

std::uint16_t LayoutU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The bytes of the fields of a token with this first byte (and the type
// byte after it for the attribute and extended families), as the token
// classes' field lists read them.
constexpr std::int32_t FixedFieldBytes(std::uint8_t ptg)
{
    switch (ptg) {
    case 0x01: case 0x02: return 4;                                     // Exp, Tbl
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08:  // operators
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
    case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15:
    case 0x16: return 0;                                                // MissArg
    case 0x1C: case 0x1D: return 1;                                     // Err, Bool
    case 0x1E: return 2;                                                // Int
    case 0x1F: return 8;                                                // Num
    default: break;
    }
    if (ptg < 0x20 || ptg >= 0x80)
        return UnknownToken;
    switch ((ptg & 0x1F) | 0x20) {
    case 0x20: return 7;                       // Array
    case 0x21: return 2;                       // Func
    case 0x22: return 3;                       // FuncVar
    case 0x23: case 0x24: return 4;            // Name, Ref
    case 0x25: return 8;                       // Area
    case 0x26: case 0x27: case 0x28: return 6; // MemArea, MemErr, MemNoMem
    case 0x29: return 2;                       // MemFunc
    case 0x2A: return 4;                       // RefErr
    case 0x2B: return 8;                       // AreaErr
    case 0x2C: return 4;                       // RefN
    case 0x2D: return 8;                       // AreaN
    case 0x39: case 0x3A: case 0x3C: return 6; // NameX, Ref3d, RefErr3d
    case 0x3B: case 0x3D: return 10;           // Area3d, AreaErr3d
    default: return UnknownToken;
    }
}

// FixedFieldBytes of every first byte: a formula's tokens are measured
// once each by the scan and again for the key of its shape.
constexpr std::array<std::int8_t, 256> FixedFieldTable = [] {
    std::array<std::int8_t, 256> table{};
    for (unsigned ptg = 0; ptg < table.size(); ++ptg)
        table[ptg] = static_cast<std::int8_t>(FixedFieldBytes(static_cast<std::uint8_t>(ptg)));
    return table;
}();

std::int32_t ExtendedFieldBytes(std::uint8_t ptg, std::uint8_t type)
{
    if (ptg == 0x19) {
        switch (type) {
        case 0x01: case 0x02: case 0x08: case 0x10: case 0x20: case 0x21: case 0x40: case 0x41: return 2;
        default: return UnknownToken; // AttrChoose (0x04) is measured by its caller
        }
    }
    switch (type) {
    case 0x01: case 0x02: case 0x03: case 0x06: case 0x07: case 0x0A: case 0x0B: case 0x0D: case 0x0F:
    case 0x10: case 0x1D: return 4;
    default: return UnknownToken;
    }
}

// The extended, attribute and string tokens (0x17-0x19), which
// FixedFieldTable does not size: their size is in their bytes.
[[gnu::noinline]] std::int32_t VariableTokenBytes(const std::uint8_t* p, const std::uint8_t* end,
                                                  std::uint32_t* consumed)
{
    const std::uint8_t ptg = *p;
    std::int32_t size;
    if (ptg == 0x18 || ptg == 0x19) {
        if (end - p < 2)
            return PastEnd;
        *consumed = 2;
        if (ptg == 0x19 && p[1] == 0x04) {
            if (end - p < 4)
                return PastEnd;
            size = 4 + 2 * (std::int32_t{LayoutU16(p + 2)} + 1);
        } else {
            const std::int32_t fields = ExtendedFieldBytes(ptg, p[1]);
            if (fields == UnknownToken)
                return UnknownToken;
            size = 2 + fields;
        }
    } else {
        *consumed = 1;
        if (end - p < 3)
            return PastEnd;
        size = 3 + std::int32_t{p[1]} * ((p[2] & CXlString::WideFlag) ? 2 : 1);
    }
    return end - p < size ? PastEnd : size;
}

// The whole size of the token at p, UnknownToken for a byte no token starts
// with (after which the reader stops, its bytes consumed in *consumed), or
// PastEnd. Inline for the tokens of fixed size, nearly all of a formula's:
// every formula of a load is measured here, token by token, twice.
inline std::int32_t TokenBytes(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t* consumed)
{
    const std::uint8_t ptg = *p;
    if (ptg >= 0x17 && ptg <= 0x19) [[unlikely]]
        return VariableTokenBytes(p, end, consumed);
    *consumed = 1;
    const std::int32_t fields = FixedFieldTable[ptg];
    if (fields == UnknownToken)
        return UnknownToken;
    const std::int32_t size = 1 + fields;
    return end - p < size ? PastEnd : size;
}

// The smallest cached element: an element of unknown type is its type byte
// alone. The check must hold for the array's own bytes alone, because the
// text writer sizes each array again within the extras the scan kept.
constexpr std::uint64_t MinElementBytes = 1;

// Appends the fields it is shown, as the record writer writes them.
struct CByteFieldWriter {
    std::vector<std::uint8_t>& out;
    void operator()(const std::uint8_t& v) { out.push_back(v); }
    void operator()(const std::uint16_t& v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void operator()(const std::uint32_t& v)
    {
        (*this)(static_cast<std::uint16_t>(v));
        (*this)(static_cast<std::uint16_t>(v >> 16));
    }
    void operator()(const double& v)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        out.insert(out.end(), bytes, bytes + 8);
    }
    void ShortString(const CXlString& s)
    {
        out.push_back(static_cast<std::uint8_t>(s.count));
        out.push_back(s.flags);
        out.insert(out.end(), s.characters.begin(), s.characters.end());
    }
    void String(const CXlString& s)
    {
        (*this)(s.count);
        out.push_back(s.flags);
        out.insert(out.end(), s.characters.begin(), s.characters.end());
    }
    void Offsets(const std::vector<std::uint16_t>& offsets)
    {
        (*this)(static_cast<std::uint16_t>(offsets.empty() ? 0 : offsets.size() - 1));
        for (const std::uint16_t offset : offsets)
            (*this)(offset);
    }
};

class CByteExtraWriter : public Visitors::Ptg::Extra::Item {
public:
    explicit CByteExtraWriter(CByteFieldWriter& writer) : m_writer(writer) {}
    using Visitors::Ptg::Extra::Item::Visit;

    void Visit(const Ptg::Extra::Array& array) override
    {
        m_writer(static_cast<std::uint8_t>(array.columns - 1));
        m_writer(static_cast<std::uint16_t>(array.rows - 1));
        Fields::CSerFields<CByteFieldWriter> fields(m_writer);
        for (const Ser::Arr& element : array.elements) {
            if (!element.item) {
                m_writer.out.insert(m_writer.out.end(), 9, std::uint8_t{0});
                continue;
            }
            m_writer(element.item->type);
            element.Accept(fields);
        }
    }
    void Visit(const Ptg::Extra::Mem& mem) override
    {
        m_writer(static_cast<std::uint16_t>(mem.areas.size()));
        for (const Rgce::Area& area : mem.areas)
            Fields::Walk(const_cast<Rgce::Area&>(area), m_writer);
    }
    void Visit(const Ptg::Extra::Elf& elf) override
    {
        m_writer(elf.value);
        for (const auto& [first, second] : elf.entries) {
            m_writer(first);
            m_writer(second);
        }
    }

private:
    CByteFieldWriter& m_writer;
};

} // namespace

std::int32_t TokenSize(const std::uint8_t* p, const std::uint8_t* end)
{
    std::uint32_t consumed = 0;
    return p < end ? TokenBytes(p, end, &consumed) : PastEnd;
}

bool OwnsExtra(std::uint8_t ptg)
{
    return ptg == 0x18 || ptg == 0x20 || ptg == 0x40 || ptg == 0x60 || ptg == 0x26 || ptg == 0x46 || ptg == 0x66;
}

// Counts are checked as the reader checks them.
std::uint32_t ExtraSize(std::uint8_t ptg, const std::uint8_t* p, const std::uint8_t* end)
{
    const std::uint64_t left = static_cast<std::uint64_t>(end - p);
    if (ptg == 0x18) {
        if (left < 4)
            return 0;
        const std::uint64_t count = (LayoutU16(p) | std::uint32_t{LayoutU16(p + 2)} << 16) & 0x7FFFFFFFu;
        return 4 + count * 4 <= left ? static_cast<std::uint32_t>(4 + count * 4) : 0;
    }
    if (ptg == 0x26 || ptg == 0x46 || ptg == 0x66) {
        if (left < 2)
            return 0;
        const std::uint64_t bytes = 2 + std::uint64_t{LayoutU16(p)} * 8;
        return bytes <= left ? static_cast<std::uint32_t>(bytes) : 0;
    }
    if (left < 3)
        return 0;
    const std::uint64_t count = (std::uint64_t{p[0]} + 1) * (std::uint64_t{LayoutU16(p + 1)} + 1);
    const std::uint8_t* q = p + 3;
    if (count * MinElementBytes > static_cast<std::uint64_t>(end - q))
        return 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (q >= end)
            return 0;
        const std::uint8_t type = *q++;
        std::uint64_t size = 0;
        switch (type) {
        case 0x00: case 0x01: case 0x04: case 0x10: size = 8; break;
        case 0x02:
            if (end - q < 3)
                return 0;
            size = 3 + std::uint64_t{LayoutU16(q)} * ((q[2] & CXlString::WideFlag) ? 2 : 1);
            break;
        default: break; // an unknown element is its type byte alone
        }
        if (size > static_cast<std::uint64_t>(end - q))
            return 0;
        q += size;
    }
    return static_cast<std::uint32_t>(q - p);
}

bool Scan(const std::uint8_t* rgce, const std::uint8_t* end, std::uint16_t cce, CFormulaBytes& formula)
{
    formula = {};
    formula.tokens = rgce;
    formula.extras = rgce;
    if (cce == 0)
        return true;
    const std::uint8_t* p = rgce;
    bool extras = false;
    do {
        if (p >= end)
            return false;
        std::uint32_t consumed = 0;
        const std::int32_t size = TokenBytes(p, end, &consumed);
        if (size == PastEnd)
            return false;
        if (size == UnknownToken) {
            formula.cut = true;
            formula.tokenBytes = static_cast<std::uint32_t>(p - rgce);
            p += consumed;
            break;
        }
        if (formula.count++ == 0)
            formula.firstPtg = *p;
        extras = extras || OwnsExtra(*p);
        p += size;
        formula.tokenBytes = static_cast<std::uint32_t>(p - rgce);
    } while (p - rgce < cce);
    // After a list that stopped early the extra data is looked for where
    // rgce ends.
    if (formula.cut && p - rgce < cce && cce <= end - rgce)
        p = rgce + cce;
    formula.extras = p;
    if (!extras)
        return true;
    const std::uint8_t* token = rgce;
    const std::uint8_t* tokensEnd = rgce + formula.tokenBytes;
    while (token < tokensEnd) {
        std::uint32_t consumed = 0;
        const std::int32_t size = TokenBytes(token, tokensEnd, &consumed);
        if (size <= 0)
            return false;
        if (OwnsExtra(*token)) {
            const std::uint32_t bytes = ExtraSize(*token, p, end);
            if (bytes == 0)
                return false;
            p += bytes;
        }
        token += size;
    }
    formula.extraBytes = static_cast<std::uint32_t>(p - formula.extras);
    return true;
}

bool ScanWithCce(const std::uint8_t* body, const std::uint8_t* end, CFormulaBytes& formula)
{
    if (end - body < 2)
        return false;
    return Scan(body + 2, end, LayoutU16(body), formula);
}

namespace {

// Writes at the key's end: the key is sized once for the whole formula
// (KeyBytesBound), so that no byte pays a check of the string's room.
struct CKeyWriter {
    char* at;
    void Bytes(const std::uint8_t* p, std::size_t n)
    {
        std::memcpy(at, p, n);
        at += n;
    }
    void Byte(std::uint8_t b) { *at++ = static_cast<char>(b); }
    void Int(std::int32_t value)
    {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    }
    // A cell of a reference: its fixed/relative flags, then each part as its
    // distance from the formula's cell when relative, its place when fixed;
    // as whole numbers, so that distances that wrap around the sheet differ.
    void Corner(std::uint16_t row, std::uint16_t columnWord, std::uint16_t originRow, std::uint16_t originColumn)
    {
        Byte(static_cast<std::uint8_t>(columnWord >> 14));
        const std::int32_t column = columnWord & Rgce::ColumnMask;
        Int((columnWord & Rgce::RowRelative) ? std::int32_t{row} - originRow : std::int32_t{row});
        Int((columnWord & Rgce::ColumnRelative) ? column - originColumn : column);
    }
};

// No token's part of the key is longer than twice its bytes and one, so
// never longer than three times: a reference of 5 bytes gives its type byte
// and a 9-byte corner, an area of 9 bytes its type byte and two corners.
constexpr std::size_t KeyBytesBound(std::uint32_t tokenBytes)
{
    return 3 * std::size_t{tokenBytes};
}

bool LikeFixed(std::uint16_t first, std::uint16_t last)
{
    return (first & (Rgce::RowRelative | Rgce::ColumnRelative)) == (last & (Rgce::RowRelative | Rgce::ColumnRelative));
}

} // namespace

std::size_t ShapeKey(const CFormulaBytes& formula, std::uint16_t row, std::uint16_t column, std::string& key,
                     bool withNames)
{
    if (formula.cut || formula.extraBytes != 0 || formula.count == 0)
        return 0;
    // Grown, never cut back: the bytes past the key are not looked at, and
    // a string cut to each key would be filled with zeros again for the next.
    if (const std::size_t bound = KeyBytesBound(formula.tokenBytes); key.size() < bound)
        key.resize(bound);
    CKeyWriter out{key.data()};
    const std::uint8_t* p = formula.tokens;
    const std::uint8_t* end = p + formula.tokenBytes;
    while (p < end) {
        const std::int32_t size = TokenSize(p, end);
        if (size <= 0)
            return 0;
        const std::uint8_t ptg = *p;
        const std::uint8_t base = ptg < 0x20 ? ptg : static_cast<std::uint8_t>((ptg & 0x1F) | 0x20);
        switch (base) {
        case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: // arithmetic and "&"
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: // comparisons
        case 0x12: case 0x13: case 0x14: case 0x15:                       // unary, percent, brackets
        case 0x16: case 0x17: case 0x19: case 0x1C: case 0x1D: case 0x1E: case 0x1F:
        case 0x21:             // a built-in function of fixed count
        case 0x2A: case 0x2B:  // #REF! references
        case 0x3C: case 0x3D:  // #REF! references of a sheet
            out.Bytes(p, static_cast<std::size_t>(size));
            break;
        case 0x22: {
            // A built-in function; a user's one takes its name as an operand.
            const std::uint16_t tab = LayoutU16(p + 2);
            if ((tab & 0x7FFF) == 255 || (tab & 0x8000))
                return 0;
            out.Bytes(p, static_cast<std::size_t>(size));
            break;
        }
        case 0x23:
            // A defined name of the book's list: the same bytes name the
            // same name wherever the formula stands.
            if (!withNames)
                return 0;
            out.Bytes(p, static_cast<std::size_t>(size));
            break;
        case 0x24:
        case 0x3A: {
            const std::uint8_t* loc = base == 0x24 ? p + 1 : p + 3;
            out.Bytes(p, static_cast<std::size_t>(loc - p));
            out.Corner(LayoutU16(loc), LayoutU16(loc + 2), row, column);
            break;
        }
        case 0x25:
        case 0x3B: {
            const std::uint8_t* area = base == 0x25 ? p + 1 : p + 3;
            if (!LikeFixed(LayoutU16(area + 4), LayoutU16(area + 6)))
                return 0;
            out.Bytes(p, static_cast<std::size_t>(area - p));
            out.Corner(LayoutU16(area), LayoutU16(area + 4), row, column);
            out.Corner(LayoutU16(area + 2), LayoutU16(area + 6), row, column);
            break;
        }
        case 0x2C:
        case 0x2D: {
            // Offsets from the formula's cell (a shared formula's): each
            // corner as the place it names there, wrapped round the grid
            // as the formula's text wraps it.
            const bool area = base == 0x2D;
            const std::uint16_t rows[2] = {LayoutU16(p + 1), LayoutU16(p + (area ? 3 : 1))};
            const std::uint16_t words[2] = {LayoutU16(p + (area ? 5 : 3)), LayoutU16(p + (area ? 7 : 3))};
            if (area && !LikeFixed(words[0], words[1]))
                return 0;
            out.Byte(ptg);
            for (int corner = 0; corner < (area ? 2 : 1); ++corner) {
                const std::uint16_t word = words[corner];
                const auto placeRow = static_cast<std::uint16_t>(
                    (word & Rgce::RowRelative) ? (row + rows[corner]) % 65536 : rows[corner]);
                const std::uint16_t placeColumn = (word & Rgce::ColumnRelative)
                                                      ? static_cast<std::uint16_t>((column + (word & Rgce::ColumnMask)) % 256)
                                                      : static_cast<std::uint16_t>(word & Rgce::ColumnMask);
                out.Corner(placeRow, static_cast<std::uint16_t>((word & ~Rgce::ColumnMask) | placeColumn), row,
                          column);
            }
            break;
        }
        default: return 0;
        }
        p += size;
    }
    return static_cast<std::size_t>(out.at - key.data());
}

bool CColumnCopy::Keep(const CFormulaBytes& formula, std::uint16_t row)
{
    m_tokens.clear();
    m_rows.clear();
    if (formula.tokenBytes == 0 || formula.tokenBytes > 0xFFFF)
        return false;
    const std::uint8_t* p = formula.tokens;
    const std::uint8_t* end = p + formula.tokenBytes;
    while (p < end) {
        const std::int32_t size = TokenSize(p, end);
        if (size <= 0)
            return false;
        const std::uint8_t ptg = *p;
        const std::uint8_t base = ptg < 0x20 ? ptg : static_cast<std::uint8_t>((ptg & 0x1F) | 0x20);
        const auto at = static_cast<std::uint16_t>(p - formula.tokens);
        if (base == 0x2C || base == 0x2D) {
            m_rows.clear();
            return false;
        }
        // A corner's row, then its column word: the key holds the row as
        // its distance from the cell when the word marks it relative.
        const auto corner = [&](std::uint16_t rowAt, std::uint16_t wordAt) {
            if (LayoutU16(formula.tokens + wordAt) & Rgce::RowRelative)
                m_rows.push_back(rowAt);
        };
        if (base == 0x24 || base == 0x3A) {
            const std::uint16_t loc = base == 0x24 ? at + 1 : at + 3;
            corner(loc, loc + 2);
        } else if (base == 0x25 || base == 0x3B) {
            const std::uint16_t area = base == 0x25 ? at + 1 : at + 3;
            corner(area, area + 4);
            corner(area + 2, area + 6);
        }
        p += size;
    }
    m_tokens.assign(formula.tokens, end);
    m_row = row;
    return true;
}

bool CColumnCopy::Copy(const std::uint8_t* rgce, std::uint16_t cce, std::uint16_t row)
{
    if (m_tokens.empty() || cce != m_tokens.size())
        return false;
    // The kept tokens are moved to the new row and compared whole; they are
    // moved back when the record is not their copy.
    const std::int32_t moved = std::int32_t{row} - m_row;
    const auto put = [&](std::uint16_t at, std::int32_t value) {
        m_tokens[at] = static_cast<std::uint8_t>(value);
        m_tokens[at + 1u] = static_cast<std::uint8_t>(value >> 8);
    };
    std::size_t placed = 0;
    bool same = true;
    for (; placed < m_rows.size(); ++placed) {
        const std::uint16_t at = m_rows[placed];
        const std::int32_t now = std::int32_t{LayoutU16(m_tokens.data() + at)} + moved;
        if (now < 0 || now > 0xFFFF) {
            same = false;
            break;
        }
        put(at, now);
    }
    same = same && std::memcmp(rgce, m_tokens.data(), cce) == 0;
    if (same) {
        m_row = row;
        return true;
    }
    for (std::size_t i = 0; i < placed; ++i)
        put(m_rows[i], std::int32_t{LayoutU16(m_tokens.data() + m_rows[i])} - moved);
    return false;
}

CFormulaBytes CFormulaBuffer::Of(const ParsedFormula& formula, bool cut)
{
    m_bytes.clear();
    CByteFieldWriter writer{m_bytes};
    Fields::CTokenFields<CByteFieldWriter> fields(writer);
    for (const Ptg::Ptr& token : formula.rgce) {
        m_bytes.push_back(token->ptg);
        if (token->ptg == 0x18 || token->ptg == 0x19)
            m_bytes.push_back(static_cast<const Ptg::Item2&>(*token).type);
        static_cast<const Ptg::Item&>(*token).Accept(fields);
    }
    const std::size_t tokenBytes = m_bytes.size();
    CByteExtraWriter extras(writer);
    for (const Ptg::Extra::Ptr& extra : formula.rgcb)
        static_cast<const Ptg::Extra::Item&>(*extra).Accept(extras);
    CFormulaBytes bytes;
    bytes.tokens = m_bytes.data();
    bytes.tokenBytes = static_cast<std::uint32_t>(tokenBytes);
    bytes.extras = m_bytes.data() + tokenBytes;
    bytes.extraBytes = static_cast<std::uint32_t>(m_bytes.size() - tokenBytes);
    bytes.count = static_cast<std::uint32_t>(formula.rgce.size());
    bytes.cut = cut;
    bytes.firstPtg = formula.rgce.empty() ? 0 : formula.rgce.front()->ptg;
    return bytes;
}

} // namespace Xls::Load::Formulas
