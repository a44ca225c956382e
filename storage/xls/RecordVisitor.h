/*
 * Lets code act on a record by its kind without casting. A visitor derives from the class below
 * and overrides the overloads it needs. The static type and constness of the argument choose the
 * overload at compile time, and the virtual call then reaches the visitor's body. The two groups
 * are separate functions, so an override in one is not reached through the other. The class holds
 * no state; whatever a visitor gathers lives in the derived class.
 */
#pragma once
// The visitor of BIFF8 record objects. The readers use the group for mutable
// records, the writers and size queries the group for read-only ones. Every
// visit does nothing unless a visitor overrides it; a record's Accept calls
// the visit of the base CRecord first and then the visit of its own kind.

namespace Xls::Records {
// Declarations are enough here because the visits take references and their empty bodies never
// touch the record. A visitor that reads a record's fields must include the header that defines
// it. A new kind needs a line here and an overload in both groups below.
class CRecord;
class CXFExt;
class CXFCRC;
class CXF;
class CWriteProtect;
class CWindow2;
class CWindow1;
class CUnknown;
class CUncalced;
class CTheme;
class CSupBook;
class CStyleExt;
class CStyle;
class CString;
class CSST;
class CShrFmla;
class CRRTabId;
class CRow;
class CRK;
class CRecordFrt;
class CPalette;
class CObProj;
class CObNoMacros;
class CObj;
class CNumber;
class CMulRk;
class CMulBlank;
class CMergeCells;
class CLbl;
class CLabelSst;
class CLabel;
class CIndex;
class CFormula;
class CFormat;
class CFont;
class CExtSST;
class CExternSheet;
class CExternName;
class CDimensions;
class CDefColWidth;
class CDefaultRowHeight;
class CDBCell;
class CColInfo;
class CCodeName;
class CBoundSheet8;
class CBoolErr;
class CBof;
class CBlank;
class CArray;
} // namespace Xls::Records

namespace Xls::Visitors {

// Shares its name with the record base class in the other namespace. Inside this class a bare
// CRecord means the visitor itself, so the parameters have to be written with Records:: in front.
// A derived class that declares one Visit hides the rest by name; calls through a reference to
// this base still find them all.
class CRecord {
public:
    // Virtual so that a visitor deleted through a pointer to this base also runs the destructor of
    // the derived class and frees what it gathered.
    virtual ~CRecord() = default;

    // The visits are empty rather than pure, so a visitor compiles with only the kinds it handles,
    // and a kind it forgot is passed over silently. Marking each one override lets the compiler
    // catch a parameter that differs, such as a missing const, which would otherwise declare a new
    // function that is never called through the base.
    virtual void Visit(Records::CXFExt&) {}
    virtual void Visit(Records::CXFCRC&) {}
    virtual void Visit(Records::CXF&) {}
    virtual void Visit(Records::CWriteProtect&) {}
    virtual void Visit(Records::CWindow2&) {}
    virtual void Visit(Records::CWindow1&) {}
    virtual void Visit(Records::CUnknown&) {}
    virtual void Visit(Records::CUncalced&) {}
    virtual void Visit(Records::CTheme&) {}
    virtual void Visit(Records::CSupBook&) {}
    virtual void Visit(Records::CStyleExt&) {}
    virtual void Visit(Records::CStyle&) {}
    virtual void Visit(Records::CString&) {}
    virtual void Visit(Records::CSST&) {}
    virtual void Visit(Records::CShrFmla&) {}
    virtual void Visit(Records::CRRTabId&) {}
    virtual void Visit(Records::CRow&) {}
    virtual void Visit(Records::CRK&) {}
    virtual void Visit(Records::CRecordFrt&) {}
    virtual void Visit(Records::CPalette&) {}
    virtual void Visit(Records::CObProj&) {}
    virtual void Visit(Records::CObNoMacros&) {}
    virtual void Visit(Records::CObj&) {}
    virtual void Visit(Records::CNumber&) {}
    virtual void Visit(Records::CMulRk&) {}
    virtual void Visit(Records::CMulBlank&) {}
    virtual void Visit(Records::CMergeCells&) {}
    virtual void Visit(Records::CLbl&) {}
    virtual void Visit(Records::CLabelSst&) {}
    virtual void Visit(Records::CLabel&) {}
    virtual void Visit(Records::CIndex&) {}
    virtual void Visit(Records::CFormula&) {}
    virtual void Visit(Records::CFormat&) {}
    virtual void Visit(Records::CFont&) {}
    virtual void Visit(Records::CExtSST&) {}
    virtual void Visit(Records::CExternSheet&) {}
    virtual void Visit(Records::CExternName&) {}
    virtual void Visit(Records::CDimensions&) {}
    virtual void Visit(Records::CDefColWidth&) {}
    virtual void Visit(Records::CDefaultRowHeight&) {}
    virtual void Visit(Records::CDBCell&) {}
    virtual void Visit(Records::CColInfo&) {}
    virtual void Visit(Records::CCodeName&) {}
    virtual void Visit(Records::CBoundSheet8&) {}
    virtual void Visit(Records::CBoolErr&) {}
    virtual void Visit(Records::CBof&) {}
    virtual void Visit(Records::CBlank&) {}
    virtual void Visit(Records::CArray&) {}
    // Takes the base type, so an argument typed as the base lands here whatever its real kind is.
    // An argument typed as a listed kind prefers its own overload, since an exact match beats a
    // conversion to a base.
    virtual void Visit(Records::CRecord&) {}

    // The read-only group. A record that is not const picks the mutable overload above even when
    // the visitor overrides only the const one: for a plain CRow the const CRow visit is not
    // called. The caller must hold the record as const to get here.
    virtual void Visit(const Records::CXFExt&) {}
    virtual void Visit(const Records::CXFCRC&) {}
    virtual void Visit(const Records::CXF&) {}
    virtual void Visit(const Records::CWriteProtect&) {}
    virtual void Visit(const Records::CWindow2&) {}
    virtual void Visit(const Records::CWindow1&) {}
    virtual void Visit(const Records::CUnknown&) {}
    virtual void Visit(const Records::CUncalced&) {}
    virtual void Visit(const Records::CTheme&) {}
    virtual void Visit(const Records::CSupBook&) {}
    virtual void Visit(const Records::CStyleExt&) {}
    virtual void Visit(const Records::CStyle&) {}
    virtual void Visit(const Records::CString&) {}
    virtual void Visit(const Records::CSST&) {}
    virtual void Visit(const Records::CShrFmla&) {}
    virtual void Visit(const Records::CRRTabId&) {}
    virtual void Visit(const Records::CRow&) {}
    virtual void Visit(const Records::CRK&) {}
    virtual void Visit(const Records::CRecordFrt&) {}
    virtual void Visit(const Records::CPalette&) {}
    virtual void Visit(const Records::CObProj&) {}
    virtual void Visit(const Records::CObNoMacros&) {}
    virtual void Visit(const Records::CObj&) {}
    virtual void Visit(const Records::CNumber&) {}
    virtual void Visit(const Records::CMulRk&) {}
    virtual void Visit(const Records::CMulBlank&) {}
    virtual void Visit(const Records::CMergeCells&) {}
    virtual void Visit(const Records::CLbl&) {}
    virtual void Visit(const Records::CLabelSst&) {}
    virtual void Visit(const Records::CLabel&) {}
    virtual void Visit(const Records::CIndex&) {}
    virtual void Visit(const Records::CFormula&) {}
    virtual void Visit(const Records::CFormat&) {}
    virtual void Visit(const Records::CFont&) {}
    virtual void Visit(const Records::CExtSST&) {}
    virtual void Visit(const Records::CExternSheet&) {}
    virtual void Visit(const Records::CExternName&) {}
    virtual void Visit(const Records::CDimensions&) {}
    virtual void Visit(const Records::CDefColWidth&) {}
    virtual void Visit(const Records::CDefaultRowHeight&) {}
    virtual void Visit(const Records::CDBCell&) {}
    virtual void Visit(const Records::CColInfo&) {}
    virtual void Visit(const Records::CCodeName&) {}
    virtual void Visit(const Records::CBoundSheet8&) {}
    virtual void Visit(const Records::CBoolErr&) {}
    virtual void Visit(const Records::CBof&) {}
    virtual void Visit(const Records::CBlank&) {}
    virtual void Visit(const Records::CArray&) {}
    // The const counterpart of the base visit, and the one to override for work common to all
    // kinds in a read-only pass.
    virtual void Visit(const Records::CRecord&) {}
};

} // namespace Xls::Visitors
