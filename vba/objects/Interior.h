#pragma once
// The Interior object of a range: the fill colour of the range's first cell
// read, and a solid fill written into every visible cell of its areas.

#include "vba/objects/RangeList.h"

#include "vba/VbObject.h"

#include "foundation/Object.h"
#include "model/BookHandle.h"
#include "model/Color.h"

namespace Spreadsheet {
class Book;
class Datasheet;
} // namespace Spreadsheet

namespace VBE {

class CInterior : public Spreadsheet::Object, public CVbObject {
public:
    CInterior(Spreadsheet::Book* book, Spreadsheet::RangeList areas);

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string&, const CArguments&, _st_variant&) override { return false; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_book; }

    // The fill colour of the first cell; automatic without a cell or fill.
    Spreadsheet::Color CurrentColor() const;
    void ApplyColor(const Spreadsheet::Color& color);

private:
    Spreadsheet::Datasheet* Sheet() const;

    Spreadsheet::BookHandle m_book;
    Spreadsheet::RangeList m_areas;
};

} // namespace VBE
