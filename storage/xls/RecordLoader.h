#pragma once
// Reads record bodies: the base visit reads the size and bounds every later
// read to the body; each kind visit reads the fields of its record.

#include "storage/xls/Reader.h"
#include "storage/xls/RecordVisitor.h"

namespace Xls::Load {

class CRecordLoader : public Visitors::CRecord {
public:
    CRecordLoader(CReader& reader, CComStreamWrapper& stream, CSubstream& substream)
        : m_reader(reader), m_stream(stream), m_substream(substream)
    {
    }
    using Visitors::CRecord::Visit;

    void Visit(Records::CRecord& record) override;
    void Visit(Records::CUnknown& record) override;
    void Visit(Records::CBof& record) override;
    void Visit(Records::CBoundSheet8& record) override;
    void Visit(Records::CRRTabId& record) override;
    void Visit(Records::CCodeName& record) override;
    void Visit(Records::CWindow1& record) override;
    void Visit(Records::CSST& record) override;
    void Visit(Records::CExtSST& record) override;

private:
    CReader& m_reader;
    CComStreamWrapper& m_stream;
    [[maybe_unused]] CSubstream& m_substream;
};

} // namespace Xls::Load
