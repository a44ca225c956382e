/*
 * Fills record objects that already exist from a stream standing just after the record's id.
 * CRecordOf::Accept drives it, calling the CRecord visit first and the visit of the record's own
 * kind second, and the kind visits rely on the size and limit set by the first. The stream's
 * position and limit are shared by all the visits. The shared string table also leaves itself with
 * the reader, where the visit of its index looks it up.
 */
#pragma once
// Reads record bodies: the base visit reads the size and bounds every later
// read to the body; each kind visit reads the fields of its record.

#include "storage/xls/Reader.h"
#include "storage/xls/RecordVisitor.h"

namespace Xls::Load {

// Holds references and owns nothing, so the reader, stream and substream must outlive it.
class CRecordLoader : public Visitors::CRecord {
public:
    CRecordLoader(CReader& reader, CComStreamWrapper& stream, CSubstream& substream)
        : m_reader(reader), m_stream(stream), m_substream(substream)
    {
    }
    using Visitors::CRecord::Visit;

    // Lifts any limit left by an earlier record before it checks the new size; otherwise the old
    // bound would be applied to the new body.
    void Visit(Records::CRecord& record) override;
    void Visit(Records::CUnknown& record) override;
    // A body under 16 bytes leaves bfh and sfo as the object was constructed.
    void Visit(Records::CBof& record) override;
    void Visit(Records::CBoundSheet8& record) override;
    void Visit(Records::CRRTabId& record) override;
    void Visit(Records::CCodeName& record) override;
    void Visit(Records::CWindow1& record) override;
    // Sets cstUnique to the number of strings read, unless the reader passes shared strings, when
    // it may just be lowered.
    void Visit(Records::CSST& record) override;
    // Needs the string table read first. For 20 strings and a dsst of 8 it takes 20 / 8 = 2
    // buckets plus 1 for the rest, or fewer if the body is shorter.
    void Visit(Records::CExtSST& record) override;

    // The worksheet records (WorksheetRecordLoader.cpp).
    void Visit(Records::CIndex& record) override;
    void Visit(Records::CDefaultRowHeight& record) override;
    void Visit(Records::CDefColWidth& record) override;
    void Visit(Records::CUncalced& record) override;
    void Visit(Records::CColInfo& record) override;
    void Visit(Records::CDimensions& record) override;
    void Visit(Records::CRow& record) override;
    void Visit(Records::CDBCell& record) override;
    void Visit(Records::CNumber& record) override;
    void Visit(Records::CRK& record) override;
    void Visit(Records::CMulRk& record) override;
    void Visit(Records::CLabelSst& record) override;
    void Visit(Records::CLabel& record) override;
    void Visit(Records::CBlank& record) override;
    void Visit(Records::CMulBlank& record) override;
    void Visit(Records::CBoolErr& record) override;
    void Visit(Records::CFormula& record) override;
    void Visit(Records::CArray& record) override;
    void Visit(Records::CShrFmla& record) override;
    void Visit(Records::CString& record) override;
    void Visit(Records::CWindow2& record) override;
    void Visit(Records::CMergeCells& record) override;

    // The link and name records (LinkRecordLoader.cpp).
    void Visit(Records::CSupBook& record) override;
    void Visit(Records::CExternName& record) override;
    void Visit(Records::CExternSheet& record) override;
    void Visit(Records::CLbl& record) override;

    // The formatting records (StyleRecordLoader.cpp).
    void Visit(Records::CFont& record) override;
    void Visit(Records::CFormat& record) override;
    void Visit(Records::CXF& record) override;
    void Visit(Records::CXFCRC& record) override;
    void Visit(Records::CXFExt& record) override;
    void Visit(Records::CStyle& record) override;
    void Visit(Records::CStyleExt& record) override;
    void Visit(Records::CPalette& record) override;
    void Visit(Records::CTheme& record) override;

private:
    CReader& m_reader;
    CComStreamWrapper& m_stream;
    CSubstream& m_substream;
};

} // namespace Xls::Load
