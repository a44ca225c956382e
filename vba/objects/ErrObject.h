#pragma once
// The Err object: a view on the engine's last error, with Clear and Raise.

#include "vba/VbObject.h"

namespace VBE {

class CError : public Spreadsheet::Object, public CVbObject {
public:
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    std::u16string DefaultMember() const override { return u"Number"; }
};

} // namespace VBE
