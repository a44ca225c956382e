#pragma once
// VBA's PageSetup object of one worksheet: fit-to-page, zoom and the print
// area (the sheet's own "_xlnm.Print_Area" name).

#include "vba/VbObject.h"

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/BookHandle.h"

#include <string>

namespace Spreadsheet {
class Datasheet;
}

namespace VBE {

class CPageSetup : public Spreadsheet::Object, public CVbObject {
public:
    explicit CPageSetup(Spreadsheet::Datasheet& sheet);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string&, const CArguments&, _st_variant&) override { return false; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> m_sheet;
    Spreadsheet::BookHandle m_home;
};

} // namespace VBE
