// The token factories and the encoded size of a token.

#include "storage/xls/FormulaFields.h"

namespace Xls::Structures::Ptg {

namespace {

// Adds up the encoded sizes of the fields it is shown.
struct CFieldSize {
    // Running total of the size. Size seeds it with the leading byte or bytes, so the calls below
    // add operand fields only.
    std::uint32_t bytes = 0;
    void operator()(const std::uint8_t&) { bytes += 1; }
    void operator()(const std::uint16_t&) { bytes += 2; }
    void operator()(const std::uint32_t&) { bytes += 4; }
    void operator()(const double&) { bytes += 8; }
    // A short string has a one-byte count and a flag byte before its characters; String below
    // allows for a two-byte count. The size of characters is added as it stands, so it must be a
    // number of bytes.
    void ShortString(const CXlString& s) { bytes += 2 + static_cast<std::uint32_t>(s.characters.size()); }
    void String(const CXlString& s) { bytes += 3 + static_cast<std::uint32_t>(s.characters.size()); }
    void Offsets(const std::vector<std::uint16_t>& offsets)
    {
        // A count word precedes the offsets. AttrChoose keeps one offset more than its count, so
        // three choices give four offsets and 2 + 2 * 4 = 10 bytes.
        bytes += 2 + 2 * static_cast<std::uint32_t>(offsets.size());
    }
};

// Passes the byte on unmasked, so that the token keeps its data-type class for writing back.
template <class T>
Ptr Make(std::uint8_t ptg)
{
    return Ptr(new T(ptg));
}

template <class T>
Ptr Make2(std::uint8_t ptg, std::uint8_t type)
{
    return Ptr(new T(ptg, type));
}

} // namespace

Ptr Create(std::uint8_t ptg)
{
    // Bytes with a single form are matched whole, before the mask below is used: masked first,
    // 0x04 would become 0x24 and make a Ref instead of a BinOpr.
    switch (ptg) {
    case 0x01: return Make<Exp>(ptg);
    case 0x02: return Make<Tbl>(ptg);
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x0F: case 0x10: case 0x11:
        return Make<BinOpr>(ptg);
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: return Make<CmpOpr>(ptg);
    case 0x12: case 0x13: case 0x14: case 0x15: return Make<UnOpr>(ptg);
    case 0x16: return Make<MissArg>(ptg);
    case 0x17: return Make<Str>(ptg);
    case 0x1C: return Make<Err>(ptg);
    case 0x1D: return Make<Bool>(ptg);
    case 0x1E: return Make<Int>(ptg);
    case 0x1F: return Make<Num>(ptg);
    default: break;
    }
    // 0x18 and 0x19 end here as null, since they need a second byte and belong to CreateExtended.
    // From 0x80 up the mask would drop bit 7 and take 0x84 for a Ref.
    if (ptg < 0x20 || ptg >= 0x80)
        return {};
    // The reference, value and array forms of one token share bits 0-4.
    switch ((ptg & 0x1F) | 0x20) {
    case 0x20: return Make<Array>(ptg);
    case 0x21: return Make<Func>(ptg);
    case 0x22: return Make<FuncVar>(ptg);
    case 0x23: return Make<Name>(ptg);
    // 0x44 and 0x64 both fold to 0x24 and arrive here; the token's ptg stays 0x44 or 0x64.
    case 0x24: return Make<Ref>(ptg);
    case 0x25: return Make<Area>(ptg);
    case 0x26: return Make<MemArea>(ptg);
    case 0x27: return Make<MemErr>(ptg);
    case 0x28: return Make<MemNoMem>(ptg);
    case 0x29: return Make<MemFunc>(ptg);
    case 0x2A: return Make<RefErr>(ptg);
    case 0x2B: return Make<AreaErr>(ptg);
    case 0x2C: return Make<RefN>(ptg);
    case 0x2D: return Make<AreaN>(ptg);
    case 0x39: return Make<NameX>(ptg);
    case 0x3A: return Make<Ref3d>(ptg);
    case 0x3B: return Make<Area3d>(ptg);
    case 0x3C: return Make<RefErr3d>(ptg);
    case 0x3D: return Make<AreaErr3d>(ptg);
    default: return {};
    }
}

Ptr CreateExtended(std::uint8_t ptg, std::uint8_t type)
{
    if (ptg == 0x19) {
        // The type byte is matched whole, not bit by bit: 0x41 has a class of its own although it
        // is 0x40 with 0x01, and 0x03 gives null.
        switch (type) {
        case 0x01: return Make2<AttrSemi>(ptg, type);
        case 0x02: return Make2<AttrIf>(ptg, type);
        case 0x04: return Make2<AttrChoose>(ptg, type);
        case 0x08: return Make2<AttrGoto>(ptg, type);
        case 0x10: return Make2<AttrSum>(ptg, type);
        case 0x20: case 0x21: return Make2<AttrBaxcel>(ptg, type);
        case 0x40: return Make2<AttrSpace>(ptg, type);
        case 0x41: return Make2<AttrSpaceSemi>(ptg, type);
        default: return {};
        }
    }
    if (ptg == 0x18) {
        switch (type) {
        case 0x01: return Make2<ElfLel>(ptg, type);
        case 0x02: return Make2<ElfRw>(ptg, type);
        case 0x03: return Make2<ElfCol>(ptg, type);
        case 0x06: return Make2<ElfRwV>(ptg, type);
        case 0x07: return Make2<ElfColV>(ptg, type);
        case 0x0A: return Make2<ElfRadical>(ptg, type);
        case 0x0B: return Make2<ElfRadicalS>(ptg, type);
        case 0x0D: return Make2<ElfColS>(ptg, type);
        case 0x0F: return Make2<ElfColSV>(ptg, type);
        case 0x10: return Make2<ElfRadicalLel>(ptg, type);
        case 0x1D: return Make2<SxName>(ptg, type);
        default: return {};
        }
    }
    return {};
}

std::uint16_t Size(const Item& token)
{
    CFieldSize size;
    // Attribute and extended tokens start with two bytes, ptg and type. A Ref comes to 1 + 2 + 2 =
    // 5 bytes, an AttrGoto to 2 + 2 = 4.
    size.bytes = (token.ptg == 0x18 || token.ptg == 0x19) ? 2 : 1;
    Fields::CTokenFields<CFieldSize> fields(size);
    // The token is const, so this runs the read-only visits. Extra data in rgcb is not part of the
    // token: an Array counts 1 + 1 + 2 + 4 = 8 bytes however many elements it has.
    token.Accept(fields);
    return static_cast<std::uint16_t>(size.bytes);
}

} // namespace Xls::Structures::Ptg
