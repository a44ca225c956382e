// The one table of the record ids that have classes of their own.

#include "storage/xls/BookRecords.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/Reader.h"
#include "storage/xls/SstRecords.h"
#include "storage/xls/StyleRecords.h"
#include "storage/xls/WorksheetRecords.h"

namespace Xls::Records {

// Makes a new record object for the id, with its body still unread; CRecordLoader fills it through
// Accept. A class added here also needs its own Visit overloads in Visitors::CRecord. Without them
// the second call in CRecordOf::Accept would still compile, bind to the CRecord overload, and make
// the loader take two body bytes for another size field.
Ptr Create(std::uint16_t id)
{
    switch (id) {
    case Ids::Bof: return Ptr(new CBof);
    case Ids::BoundSheet8: return Ptr(new CBoundSheet8);
    case Ids::RRTabId: return Ptr(new CRRTabId);
    case Ids::CodeName: return Ptr(new CCodeName);
    case Ids::Window1: return Ptr(new CWindow1);
    case Ids::WriteProtect: return Ptr(new CWriteProtect);
    case Ids::ObProj: return Ptr(new CObProj);
    case Ids::ObNoMacros: return Ptr(new CObNoMacros);
    case Ids::SST: return Ptr(new CSST);
    case Ids::SupBook: return Ptr(new CSupBook);
    case Ids::ExternName: return Ptr(new CExternName);
    case Ids::ExternSheet: return Ptr(new CExternSheet);
    case Ids::Lbl: return Ptr(new CLbl);
    case Ids::ExtSST: return Ptr(new CExtSST);
    case Ids::Index: return Ptr(new CIndex);
    case Ids::DefaultRowHeight: return Ptr(new CDefaultRowHeight);
    case Ids::DefColWidth: return Ptr(new CDefColWidth);
    case Ids::Uncalced: return Ptr(new CUncalced);
    case Ids::ColInfo: return Ptr(new CColInfo);
    case Ids::Dimensions: return Ptr(new CDimensions);
    case Ids::Row: return Ptr(new CRow);
    case Ids::DBCell: return Ptr(new CDBCell);
    case Ids::Number: return Ptr(new CNumber);
    case Ids::RK: return Ptr(new CRK);
    case Ids::MulRk: return Ptr(new CMulRk);
    case Ids::LabelSst: return Ptr(new CLabelSst);
    case Ids::Label: return Ptr(new CLabel);
    // Two ids share CLabel. The id is handed to the constructor here so that the object can be
    // told from a plain Label.
    case Ids::RString: return Ptr(new CLabel(Ids::RString));
    case Ids::Blank: return Ptr(new CBlank);
    case Ids::MulBlank: return Ptr(new CMulBlank);
    case Ids::BoolErr: return Ptr(new CBoolErr);
    case Ids::Formula: return Ptr(new CFormula);
    case Ids::Array: return Ptr(new CArray);
    case Ids::ShrFmla: return Ptr(new CShrFmla);
    case Ids::String: return Ptr(new CString);
    case Ids::Window2: return Ptr(new CWindow2);
    case Ids::MergeCells: return Ptr(new CMergeCells);
    case Ids::FontRecord: return Ptr(new CFont);
    case Ids::FormatRecord: return Ptr(new CFormat);
    case Ids::XFRecord: return Ptr(new CXF);
    case Ids::XFCRCRecord: return Ptr(new CXFCRC);
    case Ids::XFExtRecord: return Ptr(new CXFExt);
    case Ids::StyleRecord: return Ptr(new CStyle);
    case Ids::StyleExtRecord: return Ptr(new CStyleExt);
    case Ids::PaletteRecord: return Ptr(new CPalette);
    case Ids::ThemeRecord: return Ptr(new CTheme);
    // An empty pointer tells the caller that the id has no class of its own; it is not an error.
    default: return Ptr();
    }
}

std::u16string CSharedString::Text() const
{
    // As CXlString::Text(), without a copy of the characters.
    std::u16string text;
    // The length passed is in bytes, not characters: three wide characters take 6 bytes, three
    // narrow ones 3. The flags byte decides which reading applies.
    AppendXlText(text, characters.data(), characters.size(), (flags & WideFlag) != 0);
    return text;
}

} // namespace Xls::Records
