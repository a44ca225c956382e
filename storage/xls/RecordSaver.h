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

private:
    CComStreamWrapper& m_stream;
};

// Writes the record's id, a size of 0, the body, and then the body's size,
// unless the body's writer patched the size itself (a record continued in
// CONTINUE records). Returns the position of the record's header.
std::uint32_t WriteRecord(CComStreamWrapper& stream, const Records::CRecord& record);

} // namespace Xls::Save
