#pragma once
// What the workbook logic asks of the VBA engine: whether it runs at all and
// whether it answers events, compiling and initialising the modules of a
// book's project when the book opens, finding a procedure by name for a
// formula's unknown function, and running a procedure by name. The VBA
// library installs its engine; without one the book behaves as with an
// engine that is switched off.

#include "foundation/Variant.h"

#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
namespace Vba {
class Module;
}
} // namespace Spreadsheet

namespace WbLib {

class IVbaEngine {
public:
    virtual ~IVbaEngine() = default;

    virtual bool Enabled() const = 0;
    virtual bool EventsEnabled() const = 0;
    // Whether the module has code to compile (forms and empty document
    // modules have none).
    virtual bool HasExecutablePart(const Spreadsheet::Vba::Module& module) const = 0;
    // Compiles the module's source text for the book; an internal check
    // failure is thrown as CAssertException.
    virtual void CompileModule(const std::u16string& source, Spreadsheet::Vba::Module& module,
                               Spreadsheet::Book& book) = 0;
    // Runs the module's initialisation; a run-time error is written to the
    // book's console by the engine.
    virtual void InitializeModule(Spreadsheet::Vba::Module& module, Spreadsheet::Book& book) = 0;
    // Whether the book's project has a procedure of that name.
    virtual bool HasProcedure(const std::u16string& name, const Spreadsheet::Book& book) const = 0;
    // What a click running a macro the book has no procedure for says.
    virtual std::u16string MissingMacroMessage(const std::u16string& name, Spreadsheet::Book& /*book*/) const
    {
        return u"Macro '" + name + u"' not found.";
    }
    // Runs a procedure by name; does nothing while the engine is disabled.
    virtual void RunMacro(const std::u16string& name, Spreadsheet::Book& book) = 0;
    // Runs a function procedure for a formula; false when there is none.
    virtual bool CallFunction(const std::u16string& name, Spreadsheet::Book& book,
                              const std::vector<_st_variant>& arguments, _st_variant& result) = 0;

    // The book of the VBA code running now; null when no code runs.
    virtual Spreadsheet::Book* CurrentBook() const { return nullptr; }
    // The reference a VBA Range object stands for; false for any other value.
    virtual bool RangeReference(const _st_variant& /*value*/, _st_ref& /*reference*/) const { return false; }
    // A new VBA Range object for the reference in the book.
    virtual _st_variant NewRange(Spreadsheet::Book& /*book*/, const _st_ref& reference) { return _st_variant(reference); }
};

// Makes the VBA Range object that a user function receives for a reference
// argument. The VBA object library installs it; without one the function
// receives the reference itself.
class IRangeObjects {
public:
    virtual ~IRangeObjects() = default;
    virtual _st_variant RangeObject(Spreadsheet::Book& book, const _st_ref& reference) = 0;
    // The Range object of several areas of one sheet (a union); without
    // one the function receives the list of areas as it stands.
    virtual _st_variant UnionRangeObject(Spreadsheet::Book& /*book*/, const std::vector<_st_ref>& /*areas*/,
                                    const _st_variant& list)
    {
        return list;
    }
};

IRangeObjects* RangeObjects();
void InstallRangeObjects(IRangeObjects* objects);

// The installed engine, or null. The engine is not owned.
IVbaEngine* VbaEngine();
void InstallVbaEngine(IVbaEngine* engine);

} // namespace WbLib
