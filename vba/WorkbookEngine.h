#pragma once
// The VBA engine as the workbook logic layer sees it: compiling and linking
// a book's modules, finding and running procedures by name. Installed with
// WbLib::InstallVbaEngine; the workbook layer itself knows only the
// interface, so the dependency runs from VBA to the workbook layer alone.

#include "workbook/VbaEngine.h"

namespace VBE {

class CWorkbookEngine : public WbLib::IVbaEngine {
public:
    bool Enabled() const override;
    bool EventsEnabled() const override;
    bool HasExecutablePart(const Spreadsheet::Vba::Module& module) const override;
    void CompileModule(const std::u16string& source, Spreadsheet::Vba::Module& module,
                       Spreadsheet::Book& book) override;
    void InitializeModule(Spreadsheet::Vba::Module& module, Spreadsheet::Book& book) override;
    bool HasProcedure(const std::u16string& name, const Spreadsheet::Book& book) const override;
    // Names the book whose macros are disabled when that is why.
    std::u16string MissingMacroMessage(const std::u16string& name, Spreadsheet::Book& book) const override;
    void RunMacro(const std::u16string& name, Spreadsheet::Book& book) override;
    bool CallFunction(const std::u16string& name, Spreadsheet::Book& book, const std::vector<_st_variant>& arguments,
                      _st_variant& result) override;
    // Through the engine's host: the book of the running code, the first
    // area of a range object, and a new range object.
    Spreadsheet::Book* CurrentBook() const override;
    bool RangeReference(const _st_variant& value, _st_ref& reference) const override;
    _st_variant NewRange(Spreadsheet::Book& book, const _st_ref& reference) override;
};

// The process's adapter, installed into the workbook layer.
void InstallWorkbookEngine();

} // namespace VBE
