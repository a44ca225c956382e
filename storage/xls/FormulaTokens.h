#pragma once
// BIFF8 parsed formulas in memory: the tokens of rgce in reverse Polish
// order, the extra data of rgcb that some tokens own, the cached elements of
// array constants, and the one-token definitions of external names. Every
// object keeps the fields it was read with, so that it writes back the same
// bytes.

#include "foundation/CstSharedPtr.h"
#include "storage/xls/BiffString.h"
#include "storage/xls/FormulaVisitors.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace Xls::Structures {

// Operand structures. A column word holds the column in bits 0-13, the
// column-relative flag in bit 14 and the row-relative flag in bit 15.
namespace Rgce {
inline constexpr std::uint16_t ColumnMask = 0x3FFF;
inline constexpr std::uint16_t ColumnRelative = 0x4000;
inline constexpr std::uint16_t RowRelative = 0x8000;

struct Loc {
    std::uint16_t row = 0;
    std::uint16_t column = 0;
};
struct LocRel : Loc {};
struct Area {
    std::uint16_t rowFirst = 0;
    std::uint16_t rowLast = 0;
    std::uint16_t columnFirst = 0;
    std::uint16_t columnLast = 0;
};
struct AreaRel : Area {};
struct ElfLoc : Loc {};
} // namespace Rgce

namespace Ptg {

class Item {
public:
    explicit Item(std::uint8_t ptg) : ptg(ptg) {}
    virtual ~Item() = default;
    virtual void Accept(Visitors::Ptg::Item& visitor) = 0;
    virtual void Accept(Visitors::Ptg::Item& visitor) const = 0;

    // The first byte as read: for typed tokens the data-type class stays in
    // bits 5 and 6; 0x19 for attributes, 0x18 for the extended tokens.
    std::uint8_t ptg;
};

using Ptr = CstSharedPtr<Item>;

class ItemTyped : public Item {
public:
    using Item::Item;
};

// Tokens with a second type byte (attributes and extended tokens).
class Item2 : public Item {
public:
    Item2(std::uint8_t ptg, std::uint8_t type) : Item(ptg), type(type) {}
    std::uint8_t type;
};

class Mem : public ItemTyped {
public:
    using ItemTyped::ItemTyped;
    std::uint16_t cce = 0;
};

// Accept for a class: the root visit, the intermediate ones, then its own.
template <class Kind, class Base>
class Of : public Base {
public:
    using Base::Base;
    void Accept(Visitors::Ptg::Item& visitor) override
    {
        visitor.Visit(static_cast<Item&>(*this));
        if constexpr (std::is_base_of_v<ItemTyped, Base>)
            visitor.Visit(static_cast<ItemTyped&>(*this));
        if constexpr (std::is_base_of_v<Mem, Base>)
            visitor.Visit(static_cast<Mem&>(*this));
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(Visitors::Ptg::Item& visitor) const override
    {
        visitor.Visit(static_cast<const Item&>(*this));
        if constexpr (std::is_base_of_v<ItemTyped, Base>)
            visitor.Visit(static_cast<const ItemTyped&>(*this));
        if constexpr (std::is_base_of_v<Mem, Base>)
            visitor.Visit(static_cast<const Mem&>(*this));
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

class Exp : public Of<Exp, Item> {
public:
    using Of::Of;
    std::uint16_t row = 0;
    std::uint16_t column = 0;
};
class Tbl : public Of<Tbl, Item> {
public:
    using Of::Of;
    std::uint16_t row = 0;
    std::uint16_t column = 0;
};
class BinOpr : public Of<BinOpr, Item> {
public:
    using Of::Of;
};
class CmpOpr : public Of<CmpOpr, Item> {
public:
    using Of::Of;
};
class UnOpr : public Of<UnOpr, Item> {
public:
    using Of::Of;
};
class MissArg : public Of<MissArg, Item> {
public:
    using Of::Of;
};
class Str : public Of<Str, Item> {
public:
    using Of::Of;
    CXlString value; // ShortXLUnicodeString
};
class Err : public Of<Err, Item> {
public:
    using Of::Of;
    std::uint8_t value = 0;
};
class Bool : public Of<Bool, Item> {
public:
    using Of::Of;
    std::uint8_t value = 0;
};
class Int : public Of<Int, Item> {
public:
    using Of::Of;
    std::uint16_t value = 0;
};
class Num : public Of<Num, Item> {
public:
    using Of::Of;
    double value = 0;
};

class Array : public Of<Array, ItemTyped> {
public:
    using Of::Of;
    std::uint8_t unused1 = 0;
    std::uint16_t unused2 = 0;
    std::uint32_t unused3 = 0;
};
class Func : public Of<Func, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t iftab = 0;
};
class FuncVar : public Of<FuncVar, ItemTyped> {
public:
    static constexpr std::uint16_t CommandEquivalent = 0x8000;
    static constexpr std::uint8_t Prompt = 0x80;
    using Of::Of;
    std::uint8_t cparams = 0;
    std::uint16_t tab = 0;
};
class Name : public Of<Name, ItemTyped> {
public:
    using Of::Of;
    std::uint32_t index = 0;
};
class Ref : public Of<Ref, ItemTyped> {
public:
    using Of::Of;
    Rgce::Loc loc;
};
class Area : public Of<Area, ItemTyped> {
public:
    using Of::Of;
    Rgce::Area area;
};
class MemArea : public Of<MemArea, Mem> {
public:
    using Of::Of;
    std::uint32_t unused = 0;
};
class MemErr : public Of<MemErr, Mem> {
public:
    using Of::Of;
    std::uint8_t error = 0;
    std::uint8_t unused1 = 0;
    std::uint16_t unused2 = 0;
};
class MemNoMem : public Of<MemNoMem, Mem> {
public:
    using Of::Of;
    std::uint32_t unused = 0;
};
class MemFunc : public Of<MemFunc, Mem> {
public:
    using Of::Of;
};
class RefErr : public Of<RefErr, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t unused1 = 0;
    std::uint16_t unused2 = 0;
};
class AreaErr : public Of<AreaErr, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t unused[4] = {};
};
class RefN : public Of<RefN, ItemTyped> {
public:
    using Of::Of;
    Rgce::LocRel loc;
};
class AreaN : public Of<AreaN, ItemTyped> {
public:
    using Of::Of;
    Rgce::AreaRel area;
};
class NameX : public Of<NameX, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t ixti = 0;
    std::uint32_t index = 0;
};
class Ref3d : public Of<Ref3d, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t ixti = 0;
    Rgce::Loc loc;
};
class Area3d : public Of<Area3d, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t ixti = 0;
    Rgce::Area area;
};
class RefErr3d : public Of<RefErr3d, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t ixti = 0;
    std::uint16_t unused1 = 0;
    std::uint16_t unused2 = 0;
};
class AreaErr3d : public Of<AreaErr3d, ItemTyped> {
public:
    using Of::Of;
    std::uint16_t ixti = 0;
    std::uint16_t unused[4] = {};
};

// The attribute family (first byte 0x19); the type byte is kept as read.
class AttrSemi : public Of<AttrSemi, Item2> {
public:
    using Of::Of;
    std::uint16_t unused = 0;
};
class AttrIf : public Of<AttrIf, Item2> {
public:
    using Of::Of;
    std::uint16_t offset = 0;
};
class AttrChoose : public Of<AttrChoose, Item2> {
public:
    using Of::Of;
    // count + 1 jump offsets.
    std::vector<std::uint16_t> offsets;
};
class AttrGoto : public Of<AttrGoto, Item2> {
public:
    using Of::Of;
    std::uint16_t offset = 0;
};
class AttrSum : public Of<AttrSum, Item2> {
public:
    using Of::Of;
    std::uint16_t unused = 0;
};
class AttrBaxcel : public Of<AttrBaxcel, Item2> {
public:
    using Of::Of;
    std::uint16_t unused = 0;
};
class AttrSpace : public Of<AttrSpace, Item2> {
public:
    using Of::Of;
    std::uint8_t spaceType = 0;
    std::uint8_t count = 0;
};
class AttrSpaceSemi : public Of<AttrSpaceSemi, Item2> {
public:
    using Of::Of;
    std::uint8_t spaceType = 0;
    std::uint8_t count = 0;
};

// The extended family (first byte 0x18); each owns an Extra::Elf.
class ElfLel : public Of<ElfLel, Item2> {
public:
    using Of::Of;
    std::uint16_t ilel = 0;
    std::uint16_t flags = 0;
};
class ElfRadicalLel : public Of<ElfRadicalLel, Item2> {
public:
    using Of::Of;
    std::uint16_t ilel = 0;
    std::uint16_t flags = 0;
};
class ElfRw : public Of<ElfRw, Item2> {
public:
    using Of::Of;
    Rgce::ElfLoc loc;
};
class ElfCol : public Of<ElfCol, Item2> {
public:
    using Of::Of;
    Rgce::ElfLoc loc;
};
class ElfRwV : public Of<ElfRwV, Item2> {
public:
    using Of::Of;
    Rgce::ElfLoc loc;
};
class ElfColV : public Of<ElfColV, Item2> {
public:
    using Of::Of;
    Rgce::ElfLoc loc;
};
class ElfRadical : public Of<ElfRadical, Item2> {
public:
    using Of::Of;
    Rgce::ElfLoc loc;
};
class ElfRadicalS : public Of<ElfRadicalS, Item2> {
public:
    using Of::Of;
    std::uint32_t reserved = 0;
};
class ElfColS : public Of<ElfColS, Item2> {
public:
    using Of::Of;
    std::uint32_t reserved = 0;
};
class ElfColSV : public Of<ElfColSV, Item2> {
public:
    using Of::Of;
    std::uint32_t reserved = 0;
};
class SxName : public Of<SxName, Item2> {
public:
    using Of::Of;
    std::uint32_t index = 0;
};

// A new token for a first byte (not 0x18 or 0x19), operands unread; null
// for a byte that makes none.
Ptr Create(std::uint8_t ptg);
// A new attribute (0x19) or extended (0x18) token by its second byte, or null.
Ptr CreateExtended(std::uint8_t ptg, std::uint8_t type);
// The encoded size, first byte included.
std::uint16_t Size(const Item& token);

// The token as class T, or null.
template <class T>
const T* Cast(const Item* token)
{
    struct CCastVisitor : Visitors::Ptg::Item {
        using Visitors::Ptg::Item::Visit;
        void Visit(const T& found) override { result = &found; }
        const T* result = nullptr;
    } visitor;
    if (token)
        token->Accept(visitor);
    return visitor.result;
}

namespace Extra {

class Item {
public:
    virtual ~Item() = default;
    virtual void Accept(Visitors::Ptg::Extra::Item& visitor) = 0;
    virtual void Accept(Visitors::Ptg::Extra::Item& visitor) const = 0;
};

using Ptr = CstSharedPtr<Item>;

template <class Kind>
class Of : public Item {
public:
    void Accept(Visitors::Ptg::Extra::Item& visitor) override
    {
        visitor.Visit(static_cast<Item&>(*this));
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(Visitors::Ptg::Extra::Item& visitor) const override
    {
        visitor.Visit(static_cast<const Item&>(*this));
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

} // namespace Extra
} // namespace Ptg

// Cached elements of array constants (SerAr).
namespace Ser {

class Item {
public:
    explicit Item(std::uint8_t type) : type(type) {}
    virtual ~Item() = default;
    virtual void Accept(Visitors::Ser::Item& visitor) = 0;
    virtual void Accept(Visitors::Ser::Item& visitor) const = 0;
    std::uint8_t type;
};

template <class Kind>
class Of : public Item {
public:
    using Item::Item;
    void Accept(Visitors::Ser::Item& visitor) override
    {
        visitor.Visit(static_cast<Item&>(*this));
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(Visitors::Ser::Item& visitor) const override
    {
        visitor.Visit(static_cast<const Item&>(*this));
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

class Nil : public Of<Nil> {
public:
    Nil() : Of(0x00) {}
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
};
class Num : public Of<Num> {
public:
    Num() : Of(0x01) {}
    double value = 0;
};
class Str : public Of<Str> {
public:
    Str() : Of(0x02) {}
    CXlString value; // XLUnicodeString
};
class Bool : public Of<Bool> {
public:
    Bool() : Of(0x04) {}
    std::uint8_t value = 0;
    std::uint8_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t reserved3 = 0;
};
class Err : public Of<Err> {
public:
    Err() : Of(0x10) {}
    std::uint8_t value = 0;
    std::uint8_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t reserved3 = 0;
};

// One element; empty when its type byte was unknown.
class Arr {
public:
    CstSharedPtr<Item> item;
    void Accept(Visitors::Ser::Item& visitor) const
    {
        if (item)
            static_cast<const Item&>(*item).Accept(visitor);
    }
};

} // namespace Ser

namespace Ptg::Extra {

// PtgExtraArray. The counts are held wide enough for 256 columns and 65536
// rows, which the file's count fields reach as 255 and 65535.
class Array : public Of<Array> {
public:
    std::uint16_t columns = 0;
    std::uint32_t rows = 0;
    std::vector<Ser::Arr> elements; // row by row
};
// PtgExtraMem.
class Mem : public Of<Mem> {
public:
    std::vector<Rgce::Area> areas;
};
// PtgExtraElf: the stored value (count in bits 0-30, a flag in bit 31).
class Elf : public Of<Elf> {
public:
    std::uint32_t value = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> entries;
    std::uint32_t Count() const { return value & 0x7FFFFFFFu; }
};

} // namespace Ptg::Extra

namespace Rgce {
using Rgce = std::vector<Ptg::Ptr>;
}

struct ParsedFormula {
    Rgce::Rgce rgce;
    std::vector<Ptg::Extra::Ptr> rgcb;
};
struct CellParsedFormula : ParsedFormula {
    std::uint16_t cce = 0;
};
struct SharedParsedFormula : ParsedFormula {
    std::uint16_t cce = 0;
};
struct ArrayParsedFormula : ParsedFormula {
    std::uint16_t cce = 0;
};
struct NameParsedFormula : ParsedFormula {};

// External-name definitions: at most one token, whose sheet fields are
// sheet indexes of the supporting book.
namespace Ext {

class PtgItem {
public:
    explicit PtgItem(std::uint8_t ptg) : ptg(ptg) {}
    virtual ~PtgItem() = default;
    virtual void Accept(Visitors::Ext::Ptg::Item& visitor) = 0;
    virtual void Accept(Visitors::Ext::Ptg::Item& visitor) const = 0;
    std::uint8_t ptg;
};

class PtgItem3D : public PtgItem {
public:
    using PtgItem::PtgItem;
    std::uint16_t firstSheet = 0xFFFF;
    std::uint16_t lastSheet = 0xFFFF;
};

template <class Kind, class Base>
class Of : public Base {
public:
    using Base::Base;
    void Accept(Visitors::Ext::Ptg::Item& visitor) override
    {
        visitor.Visit(static_cast<PtgItem&>(*this));
        if constexpr (std::is_base_of_v<PtgItem3D, Base>)
            visitor.Visit(static_cast<PtgItem3D&>(*this));
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(Visitors::Ext::Ptg::Item& visitor) const override
    {
        visitor.Visit(static_cast<const PtgItem&>(*this));
        if constexpr (std::is_base_of_v<PtgItem3D, Base>)
            visitor.Visit(static_cast<const PtgItem3D&>(*this));
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

class PtgRef3D : public Of<PtgRef3D, PtgItem3D> {
public:
    PtgRef3D() : Of(0x3A) {}
    Rgce::Loc loc;
};
class PtgArea3D : public Of<PtgArea3D, PtgItem3D> {
public:
    PtgArea3D() : Of(0x3B) {}
    Rgce::Area area;
};
class PtgRefErr3D : public Of<PtgRefErr3D, PtgItem3D> {
public:
    PtgRefErr3D() : Of(0x3C) {}
    std::uint32_t unused = 0;
};
class PtgAreaErr3D : public Of<PtgAreaErr3D, PtgItem3D> {
public:
    PtgAreaErr3D() : Of(0x3D) {}
    std::uint32_t unused1 = 0;
    std::uint32_t unused2 = 0;
};
class PtgErr : public Of<PtgErr, PtgItem> {
public:
    PtgErr() : Of(0x1C) {}
    std::uint8_t value = 0;
};

using Ptr = CstSharedPtr<PtgItem>;

} // namespace Ext

} // namespace Xls::Structures
