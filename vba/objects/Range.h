#pragma once
// The VBA Range object: a list of areas on one worksheet of one book. It owns
// no cells; every member reads or writes the model when it is used. Rows and
// columns objects are ranges that also answer for the whole rows or columns
// their span covers.

#include "vba/objects/RangeList.h"

#include "vba/VbObject.h"

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/BookHandle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
class Datasheet;
class Sheet;
} // namespace Spreadsheet

namespace VBE {

class CRange : public Spreadsheet::Object, public CVbObject {
public:
    // A defined-name reference stands for its reference when the name holds
    // one; a missing name gives no areas.
    CRange(Spreadsheet::Book* book, const _st_ref& reference);
    CRange(Spreadsheet::Book* book, Spreadsheet::RangeList areas);
    CRange(Spreadsheet::Datasheet& sheet, const _st_ref& reference);
    ~CRange() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CRange>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Value"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

    const Spreadsheet::BookHandle* HomeBook() const override { return &m_book; }
    // The book while it is still open; a range outlives nothing it names.
    Spreadsheet::Book* Book() const;
    const Spreadsheet::RangeList& Areas() const { return m_areas; }
    // The worksheet at the areas' sheet index, or null (no book, no sheet,
    // a chart sheet, or not the sheet the range was made on).
    Spreadsheet::Datasheet* Sheet() const;
    // The sheet the range was made on has left its open book: every member
    // then raises a run-time error.
    bool SheetRemoved() const;
    // The first area as a reference on the range's sheet; the none
    // reference without areas.
    _st_ref FirstArea() const;
    std::uint32_t Count() const { return m_counts.empty() ? 0 : m_counts.back(); }
    bool IsSingleCell() const { return m_areas.ranges.size() == 1 && m_areas.ranges[0].IsSingleCell(); }
    // The cell of the index (1-based over the areas, row by row); false
    // outside 1..Count.
    bool CellAt(std::int64_t index, _st_point& cell) const;

    // The value read: one cell's value, or the first area's values as an
    // array 1 To rows by 1 To columns.
    _st_variant ReadValue() const;
    void WriteValue(const _st_variant& value);
    _st_variant ReadFormula() const;
    void WriteFormula(const _st_variant& value);

    // A new range object over areas of this range's book, held by the value.
    _st_variant NewRange(Spreadsheet::RangeList areas) const;

protected:
    // Each answers whether it knew the name. Model refusals reach VBA as
    // run-time errors through the public entries.
    virtual bool InvokeMember(const std::u16string& name, const CArguments& arguments, _st_variant& result);
    virtual bool GetMember(const std::u16string& name, _st_variant& result);
    virtual bool SetMember(const std::u16string& name, const _st_variant& value);

private:
    void SetAreas(Spreadsheet::RangeList areas);

    Spreadsheet::BookHandle m_book;
    // Held, so that a sheet later made at a deleted one's index is told
    // apart from it.
    Spreadsheet::SharedPtr<Spreadsheet::Sheet> m_sheet;
    std::vector<std::uint32_t> m_counts;
    Spreadsheet::RangeList m_areas;
};

// The rows or columns a reference spans, with their own Count, Hidden and
// Insert; everything else as the range.
class CRangeLines : public CRange {
public:
    CRangeLines(Spreadsheet::Book* book, const _st_ref& span, bool rows);
    const _st_ref& Span() const { return m_span; }
    bool Rows() const { return m_rows; }

protected:
    bool InvokeMember(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetMember(const std::u16string& name, _st_variant& result) override;
    bool SetMember(const std::u16string& name, const _st_variant& value) override;

private:
    _st_ref m_span;
    bool m_rows;
};

class CRangeRows : public CRangeLines {
public:
    CRangeRows(Spreadsheet::Book* book, const _st_ref& span) : CRangeLines(book, span, true) {}
};

class CRangeColumns : public CRangeLines {
public:
    CRangeColumns(Spreadsheet::Book* book, const _st_ref& span) : CRangeLines(book, span, false) {}
};

// Raises run-time error 95 with the message through the engine.
void RaiseMemberError(const std::u16string& message);

} // namespace VBE
