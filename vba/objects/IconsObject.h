#pragma once
// The Icons object: adds a picture file to the application's named icons.

#include "vba/VbObject.h"

namespace VBE {

class CCustomIcons : public Spreadsheet::Object, public CVbObject {
public:
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    // Add(name, file): the file must exist and hold a picture.
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
};

} // namespace VBE
