#pragma once
// The Font object of a ribbon control: bold, height and underline of the
// control's font.

#include "vba/VbObject.h"

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/vba/Font.h"

namespace VBE {

class CControlFont : public Spreadsheet::Object, public CVbObject {
public:
    explicit CControlFont(Spreadsheet::Vba::Font& font) : m_font(&font) {}

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string&, const CArguments&, _st_variant&) override { return false; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Font> m_font;
};

} // namespace VBE
