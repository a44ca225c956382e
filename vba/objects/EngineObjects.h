#pragma once
// The small objects VBA code reaches without a book model behind them: the
// VBA library object (VBA.Left ...), WorksheetFunction, ScreenUpdating and
// Shell.Application.

#include "vba/VbObject.h"

namespace VBE {

// Answers only the VBA-object interface.
class CPlainVbObject : public Spreadsheet::Object, public CVbObject {
public:
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
};

// VBA.<function>: the built-in functions called as members.
class CVbaObject : public CPlainVbObject {
public:
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
};

// WorksheetFunction.<name>: the worksheet function of that name, for the
// book of the running code; no member while no code runs.
class CWorksheetFunction : public CPlainVbObject {
public:
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    static CWorksheetFunction& Instance();
};

// ScreenUpdating: the application's flag; only a Boolean writes it.
class CScreenUpdating : public CPlainVbObject {
public:
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    std::u16string DefaultMember() const override { return u"Value"; }
};

namespace Shell {
// Shell.Application: Open hands a document or address to the desktop.
class CApplication : public CPlainVbObject {
public:
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
};
} // namespace Shell

} // namespace VBE
