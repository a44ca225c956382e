#pragma once
// What the object model gives the VBA engine: range objects for the
// built-ins that make them (Range, Cells, Rows, Columns, Selection, Union)
// and the areas of a range object. The application's host derives from it.

#include "vba/Engine.h"

namespace VBE {

class CObjectHost : public CHost {
public:
    Spreadsheet::SharedPtr<Spreadsheet::Object> MakeRange(RangeKind kind, const Areas& areas) override;
    bool AreasOf(const _st_variant& value, Areas& areas) override;
    Spreadsheet::SharedPtr<Spreadsheet::Object> MakeSheets(Spreadsheet::Book& book,
                                                           const std::vector<Spreadsheet::Sheet*>& sheets) override;
    // The engine's globals, ThisWorkbook, Workbooks, every sheet of the
    // book by its code name and every user form by its class name.
    void DeclareGlobals(CModuleImpl& module, CVariableContainer& scope, Spreadsheet::Book* book) override;
    // In a form's module: Me and the form's controls by name.
    void DeclareModuleObjects(CModuleImpl& module, CVariableContainer& scope) override;
    // A user form's class name makes a new instance of the form.
    Spreadsheet::SharedPtr<Spreadsheet::Object> CreateObject(const std::u16string& className,
                                                             Spreadsheet::Book* book) override;
    Spreadsheet::SharedPtr<Spreadsheet::Object> MakeScreenUpdating() override;
    // Not the books Workbooks.Open loaded from files.
    bool RunsCodeOf(const Spreadsheet::Book& book) override;
    bool ClosesBook(const Spreadsheet::Book& book) override;
    // A closed book itself, its sheets, and every object code kept of it,
    // also once the book is gone.
    bool IsOfClosedBook(const Spreadsheet::Object& object) override;
    // Those, and a range of a deleted sheet.
    bool HoldsOnlyWhatIsGone(const Spreadsheet::Object& object) override;
    // Property writes of the book's objects and of the program's windows,
    // the application's save a few settings of no book, and their methods
    // that change something (a table of names).
    bool ChangesBook(const Spreadsheet::Object& object, const std::u16string& member, bool write) override;
    // The registered application when it is a VBA object, else null.
    Spreadsheet::Object* ApplicationObject() override;
    Spreadsheet::Object* WorksheetFunction() override;
    // The types of the object model a variable may be declared as, each
    // taking its own objects only.
    TypeFit FitsType(std::u16string_view typeName, const Spreadsheet::Object& object) override;
    // The shape that code selected in the window.
    Spreadsheet::Object* SelectedObject(Spreadsheet::Window& window) override;
};

// The object model of the running program: the host on the engine, the
// workbook engine and the range objects that user functions receive.
void InstallObjectModel(CEngine& engine);
CObjectHost& ObjectHost();

} // namespace VBE
