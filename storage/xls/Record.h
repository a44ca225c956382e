#pragma once
// BIFF8 record objects. Every record the grammar takes is kept whole in its
// substream, in file order: records the program interprets have classes of
// their own, every other one is a CUnknown that keeps its body bytes.

#include "foundation/CstSharedPtr.h"
#include "storage/xls/RecordVisitor.h"

#include <cstdint>
#include <vector>

namespace Xls::Records {

class CRecord {
public:
    explicit CRecord(std::uint16_t id) : id(id) {}
    virtual ~CRecord() = default;
    virtual void Accept(Visitors::CRecord& visitor) = 0;
    virtual void Accept(Visitors::CRecord& visitor) const = 0;

    std::uint16_t id;
    // The body size as read; a writer works it out again.
    std::uint16_t size = 0;
};

using Ptr = CstSharedPtr<CRecord>;

// The base of a record kind: the visits of CRecord and then of Kind.
template <class Kind>
class CRecordOf : public CRecord {
public:
    using CRecord::CRecord;
    void Accept(Visitors::CRecord& visitor) override
    {
        visitor.Visit(static_cast<CRecord&>(*this));
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(Visitors::CRecord& visitor) const override
    {
        visitor.Visit(static_cast<const CRecord&>(*this));
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

// A record kept as its id and body bytes, copied unchanged on save.
class CUnknown : public CRecordOf<CUnknown> {
public:
    explicit CUnknown(std::uint16_t id) : CRecordOf(id) {}
    std::vector<std::uint8_t> body;
};

// The record as kind T, or null.
template <class T>
T* Cast(CRecord* record)
{
    struct CCastVisitor : Visitors::CRecord {
        using Visitors::CRecord::Visit;
        void Visit(T& found) override { result = &found; }
        T* result = nullptr;
    } visitor;
    if (record)
        record->Accept(visitor);
    return visitor.result;
}

template <class T>
const T* Cast(const CRecord* record)
{
    struct CCastVisitor : Visitors::CRecord {
        using Visitors::CRecord::Visit;
        void Visit(const T& found) override { result = &found; }
        const T* result = nullptr;
    } visitor;
    if (record)
        record->Accept(visitor);
    return visitor.result;
}

} // namespace Xls::Records
