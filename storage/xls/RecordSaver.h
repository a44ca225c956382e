#pragma once
// Writes records: the saver visits write the bodies, WriteRecord the header
// around them.

#include "storage/xls/Record.h"
#include "storage/xls/RecordVisitor.h"
#include "storage/xls/StreamWrapper.h"

namespace Xls::Save {

class CRecordSaver : public Visitors::CRecord {
public:
    explicit CRecordSaver(CComStreamWrapper& stream) : m_stream(stream) {}
    using Visitors::CRecord::Visit;

    void Visit(const Records::CUnknown& record) override;
    void Visit(const Records::CBof& record) override;
    void Visit(const Records::CBoundSheet8& record) override;
    void Visit(const Records::CRRTabId& record) override;
    void Visit(const Records::CCodeName& record) override;
    void Visit(const Records::CWindow1& record) override;
    void Visit(const Records::CSST& record) override;
    void Visit(const Records::CExtSST& record) override;

    // The worksheet records and the records with parsed formulas
    // (WorksheetRecordSaver.cpp).
    void Visit(const Records::CIndex& record) override;
    void Visit(const Records::CDefaultRowHeight& record) override;
    void Visit(const Records::CDefColWidth& record) override;
    void Visit(const Records::CUncalced& record) override;
    void Visit(const Records::CColInfo& record) override;
    void Visit(const Records::CDimensions& record) override;
    void Visit(const Records::CRow& record) override;
    void Visit(const Records::CDBCell& record) override;
    void Visit(const Records::CNumber& record) override;
    void Visit(const Records::CRK& record) override;
    void Visit(const Records::CMulRk& record) override;
    void Visit(const Records::CLabelSst& record) override;
    void Visit(const Records::CBlank& record) override;
    void Visit(const Records::CMulBlank& record) override;
    void Visit(const Records::CBoolErr& record) override;
    void Visit(const Records::CFormula& record) override;
    void Visit(const Records::CArray& record) override;
    void Visit(const Records::CShrFmla& record) override;
    void Visit(const Records::CString& record) override;
    void Visit(const Records::CWindow2& record) override;
    void Visit(const Records::CMergeCells& record) override;
    void Visit(const Records::CSupBook& record) override;
    void Visit(const Records::CExternName& record) override;
    void Visit(const Records::CExternSheet& record) override;
    void Visit(const Records::CLbl& record) override;

    // The formatting records (StyleRecordSaver.cpp).
    void Visit(const Records::CFont& record) override;
    void Visit(const Records::CFormat& record) override;
    void Visit(const Records::CXF& record) override;
    void Visit(const Records::CXFCRC& record) override;
    void Visit(const Records::CXFExt& record) override;
    void Visit(const Records::CStyle& record) override;
    void Visit(const Records::CStyleExt& record) override;
    void Visit(const Records::CPalette& record) override;
    void Visit(const Records::CTheme& record) override;

private:
    CComStreamWrapper& m_stream;
};

// Writes the record's id, a size of 0, the body, and then the body's size,
// unless the body's writer patched the size itself (a record continued in
// CONTINUE records). Returns the position of the record's header.
std::uint32_t WriteRecord(CComStreamWrapper& stream, const Records::CRecord& record);

} // namespace Xls::Save
