/*
 * Maps each formula token, array element and Ext token class to its fields, and supplies three
 * visitors that bring an object known only by its base class to that mapping. Accept on such an
 * object calls the Visit for its class, Visit calls the matching Walk, and Walk hands the fields
 * one at a time to the operation. No Walk covers the type byte: the object already exists by then,
 * so the caller has dealt with that byte. Results such as a running size live in the operation,
 * since the visitors hold nothing but a reference to it.
 */
#pragma once
// The fields of every token, extra item and cached element in file order,
// walked by one operation: the reader, the writer and the size count all go
// through these lists, so that a token's size is the bytes read for it and
// the bytes written back. An operation supplies operator() for 8-, 16- and
// 32-bit fields and doubles, and ShortString, String and Offsets for the
// fields with counts of their own.

#include "storage/xls/FormulaTokens.h"

namespace Xls::Structures::Fields {

// Loc and Area come before the tokens that hold them. The calls to Walk inside the templates below
// find only overloads declared above them, because the argument types live in other namespaces and
// lookup by argument does not reach Fields.
template <class Op>
void Walk(Rgce::Loc& loc, Op& op)
{
    op(loc.row);
    op(loc.column);
}

// Both rows go before both columns, so an area is not two Locs in a row: rows 0 to 2 and columns 0
// to 1 pass as 0, 2, 0, 1.
template <class Op>
void Walk(Rgce::Area& area, Op& op)
{
    op(area.rowFirst);
    op(area.rowLast);
    op(area.columnFirst);
    op(area.columnLast);
}

template <class Op> void Walk(Ptg::Exp& t, Op& op) { op(t.row); op(t.column); }
template <class Op> void Walk(Ptg::Tbl& t, Op& op) { op(t.row); op(t.column); }
// For this and the next three classes the type byte is the whole token. The empty body adds no
// bytes, yet it must exist because CTokenFields calls a Walk for every class in its list.
template <class Op> void Walk(Ptg::BinOpr&, Op&) {}
template <class Op> void Walk(Ptg::CmpOpr&, Op&) {}
template <class Op> void Walk(Ptg::UnOpr&, Op&) {}
template <class Op> void Walk(Ptg::MissArg&, Op&) {}
template <class Op> void Walk(Ptg::Str& t, Op& op) { op.ShortString(t.value); }
template <class Op> void Walk(Ptg::Err& t, Op& op) { op(t.value); }
template <class Op> void Walk(Ptg::Bool& t, Op& op) { op(t.value); }
template <class Op> void Walk(Ptg::Int& t, Op& op) { op(t.value); }
template <class Op> void Walk(Ptg::Num& t, Op& op) { op(t.value); }
// The values of the array constant are not in the token: ReadRgcb takes them from behind the token
// list. The unused fields are still walked, or the next token would be read from inside this one.
template <class Op> void Walk(Ptg::Array& t, Op& op) { op(t.unused1); op(t.unused2); op(t.unused3); }
template <class Op> void Walk(Ptg::Func& t, Op& op) { op(t.iftab); }
template <class Op> void Walk(Ptg::FuncVar& t, Op& op) { op(t.cparams); op(t.tab); }
template <class Op> void Walk(Ptg::Name& t, Op& op) { op(t.index); }
template <class Op> void Walk(Ptg::Ref& t, Op& op) { Walk(t.loc, op); }
template <class Op> void Walk(Ptg::Area& t, Op& op) { Walk(t.area, op); }
// cce passes as a plain number. The tokens it measures follow as tokens of the same list, so
// nothing is skipped or nested here.
template <class Op> void Walk(Ptg::MemArea& t, Op& op) { op(t.unused); op(t.cce); }
template <class Op> void Walk(Ptg::MemErr& t, Op& op) { op(t.error); op(t.unused1); op(t.unused2); op(t.cce); }
template <class Op> void Walk(Ptg::MemNoMem& t, Op& op) { op(t.unused); op(t.cce); }
template <class Op> void Walk(Ptg::MemFunc& t, Op& op) { op(t.cce); }
template <class Op> void Walk(Ptg::RefErr& t, Op& op) { op(t.unused1); op(t.unused2); }
template <class Op> void Walk(Ptg::AreaErr& t, Op& op) { for (auto& w : t.unused) op(w); }
template <class Op> void Walk(Ptg::RefN& t, Op& op) { Walk(t.loc, op); }
template <class Op> void Walk(Ptg::AreaN& t, Op& op) { Walk(t.area, op); }
template <class Op> void Walk(Ptg::NameX& t, Op& op) { op(t.ixti); op(t.index); }
template <class Op> void Walk(Ptg::Ref3d& t, Op& op) { op(t.ixti); Walk(t.loc, op); }
template <class Op> void Walk(Ptg::Area3d& t, Op& op) { op(t.ixti); Walk(t.area, op); }
template <class Op> void Walk(Ptg::RefErr3d& t, Op& op) { op(t.ixti); op(t.unused1); op(t.unused2); }
template <class Op> void Walk(Ptg::AreaErr3d& t, Op& op) { op(t.ixti); for (auto& w : t.unused) op(w); }
template <class Op> void Walk(Ptg::AttrSemi& t, Op& op) { op(t.unused); }
template <class Op> void Walk(Ptg::AttrIf& t, Op& op) { op(t.offset); }
// The table goes over whole, because its length is stored in front of it as one less than the
// number of entries, and only the operation can resize or count it.
template <class Op> void Walk(Ptg::AttrChoose& t, Op& op) { op.Offsets(t.offsets); }
template <class Op> void Walk(Ptg::AttrGoto& t, Op& op) { op(t.offset); }
template <class Op> void Walk(Ptg::AttrSum& t, Op& op) { op(t.unused); }
template <class Op> void Walk(Ptg::AttrBaxcel& t, Op& op) { op(t.unused); }
template <class Op> void Walk(Ptg::AttrSpace& t, Op& op) { op(t.spaceType); op(t.count); }
template <class Op> void Walk(Ptg::AttrSpaceSemi& t, Op& op) { op(t.spaceType); op(t.count); }
template <class Op> void Walk(Ptg::ElfLel& t, Op& op) { op(t.ilel); op(t.flags); }
template <class Op> void Walk(Ptg::ElfRadicalLel& t, Op& op) { op(t.ilel); op(t.flags); }
template <class Op> void Walk(Ptg::ElfRw& t, Op& op) { Walk(t.loc, op); }
template <class Op> void Walk(Ptg::ElfCol& t, Op& op) { Walk(t.loc, op); }
template <class Op> void Walk(Ptg::ElfRwV& t, Op& op) { Walk(t.loc, op); }
template <class Op> void Walk(Ptg::ElfColV& t, Op& op) { Walk(t.loc, op); }
template <class Op> void Walk(Ptg::ElfRadical& t, Op& op) { Walk(t.loc, op); }
template <class Op> void Walk(Ptg::ElfRadicalS& t, Op& op) { op(t.reserved); }
template <class Op> void Walk(Ptg::ElfColS& t, Op& op) { op(t.reserved); }
template <class Op> void Walk(Ptg::ElfColSV& t, Op& op) { op(t.reserved); }
template <class Op> void Walk(Ptg::SxName& t, Op& op) { op(t.index); }

template <class Op> void Walk(Ser::Nil& e, Op& op) { op(e.reserved1); op(e.reserved2); }
template <class Op> void Walk(Ser::Num& e, Op& op) { op(e.value); }
// Array elements use the long string form and a Str token the short one; swapping the two would
// misread the count.
template <class Op> void Walk(Ser::Str& e, Op& op) { op.String(e.value); }
// The reserved fields are walked too: an element carries no length, so leaving one out would make
// the next element start too early.
template <class Op> void Walk(Ser::Bool& e, Op& op) { op(e.value); op(e.reserved1); op(e.reserved2); op(e.reserved3); }
template <class Op> void Walk(Ser::Err& e, Op& op) { op(e.value); op(e.reserved1); op(e.reserved2); op(e.reserved3); }

// The Ext tokens carry a first and a last sheet where Ref3d and Area3d carry a single ixti.
template <class Op> void Walk(Ext::PtgRef3D& t, Op& op) { op(t.firstSheet); op(t.lastSheet); Walk(t.loc, op); }
template <class Op> void Walk(Ext::PtgArea3D& t, Op& op) { op(t.firstSheet); op(t.lastSheet); Walk(t.area, op); }
template <class Op> void Walk(Ext::PtgRefErr3D& t, Op& op) { op(t.firstSheet); op(t.lastSheet); op(t.unused); }
template <class Op>
void Walk(Ext::PtgAreaErr3D& t, Op& op)
{
    op(t.firstSheet);
    op(t.lastSheet);
    op(t.unused1);
    op(t.unused2);
}
template <class Op> void Walk(Ext::PtgErr& t, Op& op) { op(t.value); }

// The token classes, for visitors that treat every class alike.
#define BRINDLE_XLS_TOKEN_CLASSES(X)                                                                          \
    X(Exp) X(Tbl) X(BinOpr) X(CmpOpr) X(UnOpr) X(MissArg) X(Str) X(Err) X(Bool) X(Int) X(Num) X(Array) X(Func) \
    X(FuncVar) X(Name) X(Ref) X(Area) X(MemArea) X(MemErr) X(MemNoMem) X(MemFunc) X(RefErr) X(AreaErr) X(RefN) \
    X(AreaN) X(NameX) X(Ref3d) X(Area3d) X(RefErr3d) X(AreaErr3d) X(AttrSemi) X(AttrIf) X(AttrChoose)            \
    X(AttrGoto) X(AttrSum) X(AttrBaxcel) X(AttrSpace) X(AttrSpaceSemi) X(ElfLel) X(ElfRadicalLel) X(ElfRw)       \
    X(ElfCol) X(ElfRwV) X(ElfColV) X(ElfRadical) X(ElfRadicalS) X(ElfColS) X(ElfColSV) X(SxName)

// A token visitor that walks the fields of whatever class it meets. The
// read-only group walks through a const_cast: the operations given to it
// (the writer, the size count) only read the fields.
template <class Op>
class CTokenFields : public Visitors::Ptg::Item {
public:
    // Only the reference is kept, so op must outlive the visitor. One visitor can serve a whole
    // token list, as in ReadRgce.
    explicit CTokenFields(Op& op) : m_op(op) {}
    using Visitors::Ptg::Item::Visit;
// Int, for instance, gets Visit(Ptg::Int&) and Visit(const Ptg::Int&), both ending in the same
// Walk. An operation that assigns to the fields, as the stream reader does, must arrive through
// the non-const one. The using line keeps base overloads that are not overridden here from being
// hidden.
#define BRINDLE_XLS_TOKEN_FIELDS(Kind)                                                                 \
    void Visit(Ptg::Kind& token) override { Walk(token, m_op); }                                        \
    void Visit(const Ptg::Kind& token) override { Walk(const_cast<Ptg::Kind&>(token), m_op); }
    // A new token class needs both a Walk above and an entry in the list; without the entry it
    // gets no override here.
    BRINDLE_XLS_TOKEN_CLASSES(BRINDLE_XLS_TOKEN_FIELDS)
#undef BRINDLE_XLS_TOKEN_FIELDS

private:
    Op& m_op;
};

// Does for the elements of an array constant what CTokenFields does for tokens; ReadSerAr picks
// the element class from the type byte first.
template <class Op>
class CSerFields : public Visitors::Ser::Item {
public:
    explicit CSerFields(Op& op) : m_op(op) {}
    using Visitors::Ser::Item::Visit;
    void Visit(Ser::Nil& e) override { Walk(e, m_op); }
    void Visit(Ser::Num& e) override { Walk(e, m_op); }
    void Visit(Ser::Str& e) override { Walk(e, m_op); }
    void Visit(Ser::Bool& e) override { Walk(e, m_op); }
    void Visit(Ser::Err& e) override { Walk(e, m_op); }
    // The casts suit only operations that leave the fields alone, since changing an object defined
    // const is undefined behaviour.
    void Visit(const Ser::Nil& e) override { Walk(const_cast<Ser::Nil&>(e), m_op); }
    void Visit(const Ser::Num& e) override { Walk(const_cast<Ser::Num&>(e), m_op); }
    void Visit(const Ser::Str& e) override { Walk(const_cast<Ser::Str&>(e), m_op); }
    void Visit(const Ser::Bool& e) override { Walk(const_cast<Ser::Bool&>(e), m_op); }
    void Visit(const Ser::Err& e) override { Walk(const_cast<Ser::Err&>(e), m_op); }

private:
    Op& m_op;
};

// Serves the Ext tokens, which have a visitor base of their own. ReadExtToken creates the object
// from its type code and then sends it through here.
template <class Op>
class CExtFields : public Visitors::Ext::Ptg::Item {
public:
    explicit CExtFields(Op& op) : m_op(op) {}
    using Visitors::Ext::Ptg::Item::Visit;
    void Visit(Ext::PtgRef3D& t) override { Walk(t, m_op); }
    void Visit(Ext::PtgArea3D& t) override { Walk(t, m_op); }
    void Visit(Ext::PtgRefErr3D& t) override { Walk(t, m_op); }
    void Visit(Ext::PtgAreaErr3D& t) override { Walk(t, m_op); }
    void Visit(Ext::PtgErr& t) override { Walk(t, m_op); }
    void Visit(const Ext::PtgRef3D& t) override { Walk(const_cast<Ext::PtgRef3D&>(t), m_op); }
    void Visit(const Ext::PtgArea3D& t) override { Walk(const_cast<Ext::PtgArea3D&>(t), m_op); }
    void Visit(const Ext::PtgRefErr3D& t) override { Walk(const_cast<Ext::PtgRefErr3D&>(t), m_op); }
    void Visit(const Ext::PtgAreaErr3D& t) override { Walk(const_cast<Ext::PtgAreaErr3D&>(t), m_op); }
    void Visit(const Ext::PtgErr& t) override { Walk(const_cast<Ext::PtgErr&>(t), m_op); }

private:
    Op& m_op;
};

} // namespace Xls::Structures::Fields
