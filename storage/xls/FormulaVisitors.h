/*
 * Lets code act on the concrete class of a formula object that it holds only by its base class,
 * without casts or type switches. The object's Accept calls Visit with itself cast to one class
 * after another, and overload resolution picks the matching virtual function here. Whether the
 * object is const when Accept is called decides which of the two groups is used. The visitors hold
 * no state, so a derived visitor keeps its own results and overrides just the visits it needs.
 */
#pragma once
// Visitors of the formula families: tokens, their extra data, the cached
// elements of array constants and external-name tokens. Each has the group
// for mutable objects (the readers) first and the group for read-only ones
// (sizes, text, writers) second; every visit does nothing by default, and an
// object's Accept visits its root class first and its own class last.

namespace Xls::Structures::Ptg {
// Declarations are enough here because the visits take references and their bodies are empty. They
// also break a cycle: FormulaTokens.h includes this header for the Accept signatures, so this one
// cannot include it back.
class Tbl;
class SxName;
class RefN;
class RefErr3d;
class RefErr;
class Ref3d;
class Ref;
class NameX;
class Name;
class MissArg;
class MemNoMem;
class MemFunc;
class MemErr;
class MemArea;
class Mem;
class FuncVar;
class Func;
class Exp;
class ElfRwV;
class ElfRw;
class ElfRadicalS;
class ElfRadicalLel;
class ElfRadical;
class ElfLel;
class ElfColV;
class ElfColSV;
class ElfColS;
class ElfCol;
class UnOpr;
class CmpOpr;
class BinOpr;
class Str;
class Num;
class Int;
class Err;
class Bool;
class AttrSum;
class AttrSpaceSemi;
class AttrSpace;
class AttrSemi;
class AttrIf;
class AttrGoto;
class AttrChoose;
class AttrBaxcel;
class Array;
class AreaN;
class AreaErr3d;
class AreaErr;
class Area3d;
class Area;
// Base classes of the tokens. They need visits of their own so that a visitor can treat a whole
// group in one override.
class Item2;
class ItemTyped;
class Item;
namespace Extra {
// Mem and Array are also names of token classes; here they are the data kept in rgcb, unrelated by
// type to the tokens.
class Mem;
class Elf;
class Array;
class Item;
} // namespace Extra
} // namespace Xls::Structures::Ptg

namespace Xls::Structures::Ser {
// Str, Num, Err and Bool repeat names of token classes, but these are elements inside an array
// constant and derive from Ser::Item.
class Str;
class Num;
class Nil;
class Err;
class Bool;
class Item;
} // namespace Xls::Structures::Ser

namespace Xls::Structures::Ext {
// PtgRef3D and PtgArea3D are separate from Ptg::Ref3d and Ptg::Area3d: they hold a first and a
// last sheet index where the tokens hold an ixti.
class PtgRefErr3D;
class PtgRef3D;
class PtgErr;
class PtgAreaErr3D;
class PtgArea3D;
class PtgItem3D;
class PtgItem;
} // namespace Xls::Structures::Ext

namespace Xls::Visitors::Ptg {

// A new token class needs a declaration above and a visit in both groups. Without them its Accept
// still compiles, because the call binds to the visit of its nearest base: a new class based on
// ItemTyped would have Visit(ItemTyped&) called twice and never be seen as itself.
class Item {
public:
    virtual ~Item() = default;

    // The Structures:: prefix is needed: inside this namespace a plain Ptg would mean
    // Visitors::Ptg. An override must take the same reference type, const or not; with override on
    // it, a mismatch fails to compile.
    virtual void Visit(Structures::Ptg::Tbl&) {}
    virtual void Visit(Structures::Ptg::SxName&) {}
    virtual void Visit(Structures::Ptg::RefN&) {}
    virtual void Visit(Structures::Ptg::RefErr3d&) {}
    virtual void Visit(Structures::Ptg::RefErr&) {}
    virtual void Visit(Structures::Ptg::Ref3d&) {}
    virtual void Visit(Structures::Ptg::Ref&) {}
    virtual void Visit(Structures::Ptg::NameX&) {}
    virtual void Visit(Structures::Ptg::Name&) {}
    virtual void Visit(Structures::Ptg::MissArg&) {}
    virtual void Visit(Structures::Ptg::MemNoMem&) {}
    virtual void Visit(Structures::Ptg::MemFunc&) {}
    virtual void Visit(Structures::Ptg::MemErr&) {}
    virtual void Visit(Structures::Ptg::MemArea&) {}
    // Reached for MemArea, MemErr, MemNoMem and MemFunc, between the ItemTyped visit and their
    // own. A reader can fill cce here once for the four classes.
    virtual void Visit(Structures::Ptg::Mem&) {}
    virtual void Visit(Structures::Ptg::FuncVar&) {}
    virtual void Visit(Structures::Ptg::Func&) {}
    virtual void Visit(Structures::Ptg::Exp&) {}
    virtual void Visit(Structures::Ptg::ElfRwV&) {}
    virtual void Visit(Structures::Ptg::ElfRw&) {}
    virtual void Visit(Structures::Ptg::ElfRadicalS&) {}
    virtual void Visit(Structures::Ptg::ElfRadicalLel&) {}
    virtual void Visit(Structures::Ptg::ElfRadical&) {}
    virtual void Visit(Structures::Ptg::ElfLel&) {}
    virtual void Visit(Structures::Ptg::ElfColV&) {}
    virtual void Visit(Structures::Ptg::ElfColSV&) {}
    virtual void Visit(Structures::Ptg::ElfColS&) {}
    virtual void Visit(Structures::Ptg::ElfCol&) {}
    virtual void Visit(Structures::Ptg::UnOpr&) {}
    virtual void Visit(Structures::Ptg::CmpOpr&) {}
    virtual void Visit(Structures::Ptg::BinOpr&) {}
    virtual void Visit(Structures::Ptg::Str&) {}
    virtual void Visit(Structures::Ptg::Num&) {}
    virtual void Visit(Structures::Ptg::Int&) {}
    virtual void Visit(Structures::Ptg::Err&) {}
    virtual void Visit(Structures::Ptg::Bool&) {}
    virtual void Visit(Structures::Ptg::AttrSum&) {}
    virtual void Visit(Structures::Ptg::AttrSpaceSemi&) {}
    virtual void Visit(Structures::Ptg::AttrSpace&) {}
    virtual void Visit(Structures::Ptg::AttrSemi&) {}
    virtual void Visit(Structures::Ptg::AttrIf&) {}
    virtual void Visit(Structures::Ptg::AttrGoto&) {}
    virtual void Visit(Structures::Ptg::AttrChoose&) {}
    virtual void Visit(Structures::Ptg::AttrBaxcel&) {}
    // The token alone, with its unused fields. The elements of the constant come through
    // Extra::Item as an Extra::Array.
    virtual void Visit(Structures::Ptg::Array&) {}
    virtual void Visit(Structures::Ptg::AreaN&) {}
    virtual void Visit(Structures::Ptg::AreaErr3d&) {}
    virtual void Visit(Structures::Ptg::AreaErr&) {}
    virtual void Visit(Structures::Ptg::Area3d&) {}
    virtual void Visit(Structures::Ptg::Area&) {}
    virtual void Visit(Structures::Ptg::Item2&) {}
    // Called for tokens whose data-type class is in bits 5 and 6 of ptg, after the Item visit and
    // before the more specific ones. A Ref gives Item, ItemTyped, Ref; a BinOpr gives Item,
    // BinOpr.
    virtual void Visit(Structures::Ptg::ItemTyped&) {}
    virtual void Visit(Structures::Ptg::Item&) {}

    // Chosen when Accept is called on a const token. A visitor that overrides only this group gets
    // nothing from a token passed as mutable, since the empty visits above are called instead;
    // Size and Cast take const tokens and so land here.
    virtual void Visit(const Structures::Ptg::Tbl&) {}
    virtual void Visit(const Structures::Ptg::SxName&) {}
    virtual void Visit(const Structures::Ptg::RefN&) {}
    virtual void Visit(const Structures::Ptg::RefErr3d&) {}
    virtual void Visit(const Structures::Ptg::RefErr&) {}
    virtual void Visit(const Structures::Ptg::Ref3d&) {}
    virtual void Visit(const Structures::Ptg::Ref&) {}
    virtual void Visit(const Structures::Ptg::NameX&) {}
    virtual void Visit(const Structures::Ptg::Name&) {}
    virtual void Visit(const Structures::Ptg::MissArg&) {}
    virtual void Visit(const Structures::Ptg::MemNoMem&) {}
    virtual void Visit(const Structures::Ptg::MemFunc&) {}
    virtual void Visit(const Structures::Ptg::MemErr&) {}
    virtual void Visit(const Structures::Ptg::MemArea&) {}
    // Because this visit is made for the derived classes too, Cast<Mem> finds a MemFunc as well as
    // a MemArea.
    virtual void Visit(const Structures::Ptg::Mem&) {}
    virtual void Visit(const Structures::Ptg::FuncVar&) {}
    virtual void Visit(const Structures::Ptg::Func&) {}
    virtual void Visit(const Structures::Ptg::Exp&) {}
    virtual void Visit(const Structures::Ptg::ElfRwV&) {}
    virtual void Visit(const Structures::Ptg::ElfRw&) {}
    virtual void Visit(const Structures::Ptg::ElfRadicalS&) {}
    virtual void Visit(const Structures::Ptg::ElfRadicalLel&) {}
    virtual void Visit(const Structures::Ptg::ElfRadical&) {}
    virtual void Visit(const Structures::Ptg::ElfLel&) {}
    virtual void Visit(const Structures::Ptg::ElfColV&) {}
    virtual void Visit(const Structures::Ptg::ElfColSV&) {}
    virtual void Visit(const Structures::Ptg::ElfColS&) {}
    virtual void Visit(const Structures::Ptg::ElfCol&) {}
    virtual void Visit(const Structures::Ptg::UnOpr&) {}
    virtual void Visit(const Structures::Ptg::CmpOpr&) {}
    virtual void Visit(const Structures::Ptg::BinOpr&) {}
    virtual void Visit(const Structures::Ptg::Str&) {}
    virtual void Visit(const Structures::Ptg::Num&) {}
    virtual void Visit(const Structures::Ptg::Int&) {}
    virtual void Visit(const Structures::Ptg::Err&) {}
    virtual void Visit(const Structures::Ptg::Bool&) {}
    virtual void Visit(const Structures::Ptg::AttrSum&) {}
    virtual void Visit(const Structures::Ptg::AttrSpaceSemi&) {}
    virtual void Visit(const Structures::Ptg::AttrSpace&) {}
    virtual void Visit(const Structures::Ptg::AttrSemi&) {}
    virtual void Visit(const Structures::Ptg::AttrIf&) {}
    virtual void Visit(const Structures::Ptg::AttrGoto&) {}
    virtual void Visit(const Structures::Ptg::AttrChoose&) {}
    virtual void Visit(const Structures::Ptg::AttrBaxcel&) {}
    virtual void Visit(const Structures::Ptg::Array&) {}
    virtual void Visit(const Structures::Ptg::AreaN&) {}
    virtual void Visit(const Structures::Ptg::AreaErr3d&) {}
    virtual void Visit(const Structures::Ptg::AreaErr&) {}
    virtual void Visit(const Structures::Ptg::Area3d&) {}
    virtual void Visit(const Structures::Ptg::Area&) {}
    virtual void Visit(const Structures::Ptg::Item2&) {}
    virtual void Visit(const Structures::Ptg::ItemTyped&) {}
    // Comes first for every token, so an override can set a default that a later, more specific
    // visit replaces, for instance a mark that the token is not handled.
    virtual void Visit(const Structures::Ptg::Item&) {}
};

} // namespace Xls::Visitors::Ptg

namespace Xls::Visitors::Ptg::Extra {

// Works on the entries of ParsedFormula::rgcb, apart from the token visitor, so walking the tokens
// of rgce does not reach them. Each Accept makes two calls, the root visit and the visit of the
// object's own class.
class Item {
public:
    virtual ~Item() = default;

    virtual void Visit(Structures::Ptg::Extra::Mem&) {}
    virtual void Visit(Structures::Ptg::Extra::Elf&) {}
    virtual void Visit(Structures::Ptg::Extra::Array&) {}
    virtual void Visit(Structures::Ptg::Extra::Item&) {}

    virtual void Visit(const Structures::Ptg::Extra::Mem&) {}
    // The value as stored still has its flag in bit 31; Elf::Count masks it off, so 0x80000003
    // means three entries.
    virtual void Visit(const Structures::Ptg::Extra::Elf&) {}
    virtual void Visit(const Structures::Ptg::Extra::Array&) {}
    virtual void Visit(const Structures::Ptg::Extra::Item&) {}
};

} // namespace Xls::Visitors::Ptg::Extra

namespace Xls::Visitors::Ser {

// Visits one element at a time; going over the rows and columns of an Extra::Array is left to the
// caller.
class Item {
public:
    virtual ~Item() = default;

    virtual void Visit(Structures::Ser::Str&) {}
    virtual void Visit(Structures::Ser::Num&) {}
    virtual void Visit(Structures::Ser::Nil&) {}
    virtual void Visit(Structures::Ser::Err&) {}
    virtual void Visit(Structures::Ser::Bool&) {}
    virtual void Visit(Structures::Ser::Item&) {}

    // Ser::Arr::Accept casts its element to const, so visits made through it come to this group.
    // An Arr without an item makes no call at all, not even the root visit, so a visitor used for
    // several elements must reset its result itself.
    virtual void Visit(const Structures::Ser::Str&) {}
    virtual void Visit(const Structures::Ser::Num&) {}
    virtual void Visit(const Structures::Ser::Nil&) {}
    virtual void Visit(const Structures::Ser::Err&) {}
    virtual void Visit(const Structures::Ser::Bool&) {}
    virtual void Visit(const Structures::Ser::Item&) {}
};

} // namespace Xls::Visitors::Ser

namespace Xls::Visitors::Ext::Ptg {

// For the single token that defines an external name. The definition may have no token, and then
// there is nothing to call Accept on.
class Item {
public:
    virtual ~Item() = default;

    virtual void Visit(Structures::Ext::PtgRefErr3D&) {}
    virtual void Visit(Structures::Ext::PtgRef3D&) {}
    virtual void Visit(Structures::Ext::PtgErr&) {}
    virtual void Visit(Structures::Ext::PtgAreaErr3D&) {}
    virtual void Visit(Structures::Ext::PtgArea3D&) {}
    // Called between the root visit and the object's own for the four classes with sheet fields,
    // so the sheets can be handled in one place. PtgErr has none and skips it: its calls are
    // PtgItem, then PtgErr.
    virtual void Visit(Structures::Ext::PtgItem3D&) {}
    virtual void Visit(Structures::Ext::PtgItem&) {}

    // The same classes for const objects; here too the constness at the Accept call, not the
    // visitor, decides which group runs.
    virtual void Visit(const Structures::Ext::PtgRefErr3D&) {}
    virtual void Visit(const Structures::Ext::PtgRef3D&) {}
    virtual void Visit(const Structures::Ext::PtgErr&) {}
    virtual void Visit(const Structures::Ext::PtgAreaErr3D&) {}
    virtual void Visit(const Structures::Ext::PtgArea3D&) {}
    virtual void Visit(const Structures::Ext::PtgItem3D&) {}
    virtual void Visit(const Structures::Ext::PtgItem&) {}
};

} // namespace Xls::Visitors::Ext::Ptg
