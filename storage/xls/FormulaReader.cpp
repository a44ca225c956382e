/*
 * Turns the bytes of a parsed formula into a token list and the extra data behind it.
 * ReadParsedFormula obtains the byte count cce, and ReadWithCce then runs ReadRgce and ReadRgcb in
 * that order, because only the tokens tell which extra items follow. Tokens and array elements are
 * created from a type code and then filled through Accept, a field visitor and CFieldReader. All
 * of these functions share the stream's position, so each must leave it where the next one starts.
 */
#include "storage/xls/FormulaReader.h"

#include "storage/xls/FormulaFields.h"

namespace Xls::Load {

namespace {

using namespace Xls::Structures;

// Fills the fields it is shown from the stream.
struct CFieldReader {
    CComStreamWrapper& stream;
    void operator()(std::uint8_t& v) { v = stream.ReadU8(); }
    void operator()(std::uint16_t& v) { v = stream.ReadU16(); }
    void operator()(std::uint32_t& v) { v = stream.ReadU32(); }
    // The eight bytes are taken as they stand, so the host must hold doubles in the file's byte
    // order.
    void operator()(double& v) { stream.Read(&v, 8); }
    void ShortString(CXlString& s) { s = ReadShortXlString(stream); }
    void String(CXlString& s) { s = ReadXlString(stream); }
    void Offsets(std::vector<std::uint16_t>& offsets)
    {
        // The stored number is one less than the entries: 3 means 4 offsets, or 8 bytes. Widening
        // before the addition lets 65535 become 65536 instead of wrapping to 0.
        const std::uint32_t count = std::uint32_t{stream.ReadU16()} + 1;
        // Asked before the resize, so that a count from the file is checked before memory is spent
        // on it.
        stream.Require(std::uint64_t{count} * 2);
        offsets.resize(count);
        for (std::uint16_t& offset : offsets)
            offset = stream.ReadU16();
    }
};

// The smallest SerAr element: an element of unknown type is its type byte
// alone. A larger guess would refuse arrays of such elements, or accept them
// only while more bytes happen to follow.
constexpr std::uint64_t MinSerArBytes = 1;

Ptg::Extra::Ptr ReadExtraArray(CComStreamWrapper& stream)
{
    auto* array = new Ptg::Extra::Array;
    // Ownership is taken at once, so the object is freed if a later read throws.
    Ptg::Extra::Ptr held(array);
    // Both dimensions are stored less one: bytes 2 and 1 for columns and rows mean 3 columns by 2
    // rows, so 6 elements. A stored 255 gives 256 columns, which no longer fits a byte.
    array->columns = static_cast<std::uint16_t>(stream.ReadU8() + 1);
    array->rows = std::uint32_t{stream.ReadU16()} + 1;
    const std::uint64_t count = std::uint64_t{array->columns} * array->rows;
    stream.Require(count * MinSerArBytes);
    array->elements.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        array->elements.push_back(ReadSerAr(stream));
    return held;
}

Ptg::Extra::Ptr ReadExtraMem(CComStreamWrapper& stream)
{
    auto* mem = new Ptg::Extra::Mem;
    Ptg::Extra::Ptr held(mem);
    // Unlike the array dimensions this count is stored as it is, so 0 gives an empty list. Each
    // area takes 8 bytes, four 16-bit fields.
    const std::uint16_t count = stream.ReadU16();
    stream.Require(std::uint64_t{count} * 8);
    mem->areas.resize(count);
    CFieldReader reader{stream};
    for (Rgce::Area& area : mem->areas)
        Fields::Walk(area, reader);
    return held;
}

Ptg::Extra::Ptr ReadExtraElf(CComStreamWrapper& stream)
{
    auto* elf = new Ptg::Extra::Elf;
    Ptg::Extra::Ptr held(elf);
    // Must be set before Count() is called, which takes the number of entries from it.
    elf->value = stream.ReadU32();
    stream.Require(std::uint64_t{elf->Count()} * 4);
    elf->entries.resize(elf->Count());
    for (auto& [first, second] : elf->entries) {
        first = stream.ReadU16();
        second = stream.ReadU16();
    }
    return held;
}

template <class Formula>
void ReadWithCce(CComStreamWrapper& stream, Formula& formula, std::uint16_t cce, bool* truncated)
{
    // Example: start 100, cce 20 and an unknown type byte at 106. Reading stops at 107, and the 13
    // bytes left of rgce are skipped to reach 120, provided the stream still has them.
    const std::uint32_t start = stream.Tell();
    bool cut = false;
    formula.rgce = ReadRgce(stream, cce, &cut);
    // Extra data follows rgce: after a token list that stopped early, it is
    // looked for where rgce ends, not where the reading stopped.
    if (cut && stream.Tell() - start < cce && std::uint64_t{start} + cce - stream.Tell() <= stream.Available())
        stream.Seek(start + cce);
    formula.rgcb = ReadRgcb(stream, formula.rgce);
    if (truncated)
        *truncated = cut;
}

} // namespace

Rgce::Rgce ReadRgce(CComStreamWrapper& stream, std::uint16_t cce, bool* truncated)
{
    Rgce::Rgce tokens;
    if (truncated)
        *truncated = false;
    // The loop below reads a token before it tests the count, so an empty list has to leave here.
    if (cce == 0)
        return tokens;
    const std::uint32_t start = stream.Tell();
    CFieldReader reader{stream};
    Fields::CTokenFields<CFieldReader> loader(reader);
    // Tokens take three to five bytes on average: one allocation for most lists.
    tokens.reserve(cce / 3 + 1);
    do {
        // Types 0x18 and 0x19 are prefixes: a second byte selects the class.
        const std::uint8_t first = stream.ReadU8();
        Ptg::Ptr token = (first == 0x18 || first == 0x19) ? Ptg::CreateExtended(first, stream.ReadU8())
                                                          : Ptg::Create(first);
        // The length of an unknown token is unknown too, so nothing after it can be located. The
        // tokens before it are kept.
        if (!token) {
            if (truncated)
                *truncated = true;
            break;
        }
        token->Accept(loader);
        tokens.push_back(std::move(token));
    } while (stream.Tell() - start < cce);
    return tokens;
}

std::vector<Ptg::Extra::Ptr> ReadRgcb(CComStreamWrapper& stream, const Rgce::Rgce& rgce)
{
    std::vector<Ptg::Extra::Ptr> extras;
    for (const Ptg::Ptr& token : rgce) {
        // A token type has three codes 0x20 apart, one for each token class, hence the triples
        // below. Extra items carry no type, so they must be read in token order.
        const std::uint8_t ptg = token->ptg;
        if (ptg == 0x18)
            extras.push_back(ReadExtraElf(stream));
        else if (ptg == 0x20 || ptg == 0x40 || ptg == 0x60)
            extras.push_back(ReadExtraArray(stream));
        else if (ptg == 0x26 || ptg == 0x46 || ptg == 0x66)
            extras.push_back(ReadExtraMem(stream));
    }
    return extras;
}

Ser::Arr ReadSerAr(CComStreamWrapper& stream)
{
    Ser::Arr holder;
    switch (stream.ReadU8()) {
    case 0x00: holder.item = CstSharedPtr<Ser::Item>(new Ser::Nil); break;
    case 0x01: holder.item = CstSharedPtr<Ser::Item>(new Ser::Num); break;
    case 0x02: holder.item = CstSharedPtr<Ser::Item>(new Ser::Str); break;
    case 0x04: holder.item = CstSharedPtr<Ser::Item>(new Ser::Bool); break;
    case 0x10: holder.item = CstSharedPtr<Ser::Item>(new Ser::Err); break;
    // An unknown type leaves item empty with only the type byte consumed; callers must test item
    // before using it.
    default: return holder;
    }
    CFieldReader reader{stream};
    Fields::CSerFields<CFieldReader> loader(reader);
    holder.item->Accept(loader);
    return holder;
}

void ReadParsedFormula(CComStreamWrapper& stream, CellParsedFormula& formula, bool* truncated)
{
    formula.cce = stream.ReadU16();
    ReadWithCce(stream, formula, formula.cce, truncated);
}

void ReadParsedFormula(CComStreamWrapper& stream, SharedParsedFormula& formula, bool* truncated)
{
    formula.cce = stream.ReadU16();
    ReadWithCce(stream, formula, formula.cce, truncated);
}

void ReadParsedFormula(CComStreamWrapper& stream, ArrayParsedFormula& formula, bool* truncated)
{
    formula.cce = stream.ReadU16();
    ReadWithCce(stream, formula, formula.cce, truncated);
}

// Here cce comes from the caller, and the stream must already stand at the first token.
void ReadParsedFormula(CComStreamWrapper& stream, NameParsedFormula& formula, std::uint16_t cce, bool* truncated)
{
    ReadWithCce(stream, formula, cce, truncated);
}

// The caller has already read the type byte. An unknown one returns a null pointer and consumes
// nothing.
Ext::Ptr ReadExtToken(CComStreamWrapper& stream, std::uint8_t ptg)
{
    Ext::Ptr token;
    switch (ptg) {
    case 0x3A: token = Ext::Ptr(new Ext::PtgRef3D); break;
    case 0x3B: token = Ext::Ptr(new Ext::PtgArea3D); break;
    case 0x3C: token = Ext::Ptr(new Ext::PtgRefErr3D); break;
    case 0x3D: token = Ext::Ptr(new Ext::PtgAreaErr3D); break;
    case 0x1C: token = Ext::Ptr(new Ext::PtgErr); break;
    default: return token;
    }
    CFieldReader reader{stream};
    Fields::CExtFields<CFieldReader> loader(reader);
    token->Accept(loader);
    return token;
}

} // namespace Xls::Load
