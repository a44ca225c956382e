#include "vba/objects/ObjectHost.h"

#include "vba/objects/Book.h"
#include "vba/objects/EngineObjects.h"
#include "vba/objects/Range.h"
#include "vba/objects/Sheets.h"
#include "vba/objects/UserFormHost.h"
#include "vba/objects/RangeReaders.h"
#include "vba/objects/VbaGlobals.h"

#include "vba/WorkbookEngine.h"

#include "workbook/VbaEngine.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "vba/Nodes.h"
#include "vba/Variables.h"

namespace VBE {

namespace object_host_detail {

// A user function's reference argument arrives as a Range object.
class CRangeObjects : public WbLib::IRangeObjects {
public:
    _st_variant RangeObject(Spreadsheet::Book& book, const _st_ref& reference) override
    {
        _st_variant value;
        value.SetObject(new CRange(&book, reference), false);
        return value;
    }

    _st_variant UnionRangeObject(Spreadsheet::Book& book, const std::vector<_st_ref>& areas, const _st_variant&) override
    {
        Spreadsheet::RangeList list;
        list.sheet = areas.front().sheet;
        for (const _st_ref& area : areas)
            list.ranges.push_back(area.range);
        _st_variant value;
        value.SetObject(new CRange(&book, std::move(list)), false);
        return value;
    }
};

} // namespace object_host_detail

Spreadsheet::SharedPtr<Spreadsheet::Object> CObjectHost::MakeRange(RangeKind kind, const Areas& areas)
{
    Spreadsheet::RangeList list;
    list.sheet = areas.sheet;
    list.ranges = areas.ranges;
    if (kind == RangeKind::Cells || areas.ranges.empty())
        return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CRange(areas.book, std::move(list)));
    const _st_ref span(areas.sheet, areas.ranges.front());
    if (kind == RangeKind::Rows)
        return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CRangeRows(areas.book, span));
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CRangeColumns(areas.book, span));
}

bool CObjectHost::AreasOf(const _st_variant& value, Areas& areas)
{
    const CRange* range = RangeOf(&value);
    if (!range)
        return false;
    areas.book = range->Book();
    areas.sheet = range->Areas().sheet;
    areas.ranges = range->Areas().ranges;
    return true;
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CObjectHost::MakeSheets(Spreadsheet::Book& book,
                                                                    const std::vector<Spreadsheet::Sheet*>& sheets)
{
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CSheets(book, sheets));
}

void CObjectHost::DeclareGlobals(CModuleImpl&, CVariableContainer& scope, Spreadsheet::Book* book)
{
    DeclareEngineGlobals(scope);
    static const Spreadsheet::SharedPtr<CBooks> books = Spreadsheet::SharedPtr<CBooks>::Adopt(new CBooks);
    if (Spreadsheet::Object* application = ApplicationObject(); application && scope.Find(u"APPLICATION") == InvalidIndex)
        scope.Get(scope.Declare(u"APPLICATION", u"Object"))->value.SetObject(application, true);
    if (scope.Find(u"WORKBOOKS") == InvalidIndex)
        scope.Get(scope.Declare(u"WORKBOOKS", u"Object"))->value.SetObject(books.Get(), true);
    if (!book)
        return;
    if (scope.Find(u"THISWORKBOOK") == InvalidIndex)
        scope.Get(scope.Declare(u"THISWORKBOOK", u"Object"))->value.SetObject(book, true);
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        Spreadsheet::Sheet* sheet = sheets.Item(i);
        const std::u16string& name = sheet->CodeName().empty() ? sheet->Name() : sheet->CodeName();
        const std::u16string upper = Utils::ToUpper(name);
        if (name.empty() || scope.Find(upper) != InvalidIndex)
            continue;
        scope.Get(scope.Declare(upper, u"Object"))->value.SetObject(sheet, true);
    }
    DeclareUserForms(*book, scope);
}

void CObjectHost::DeclareModuleObjects(CModuleImpl& module, CVariableContainer& scope)
{
    DeclareUserFormObjects(module, scope);
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CObjectHost::CreateObject(const std::u16string& className,
                                                                     Spreadsheet::Book* book)
{
    if (auto form = NewUserForm(book, className))
        return form;
    return CreateEngineObject(className, book);
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CObjectHost::MakeScreenUpdating()
{
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CScreenUpdating);
}

bool CObjectHost::RunsCodeOf(const Spreadsheet::Book& book) { return CBookVba::CodeAllowedIn(&book); }

bool CObjectHost::ClosesBook(const Spreadsheet::Book& book)
{
    const auto* layer = Spreadsheet::Cast::To<CBookVba>(&book);
    return layer && layer->CloseQueued();
}

bool CObjectHost::IsOfClosedBook(const Spreadsheet::Object& object)
{
    if (const auto* book = Spreadsheet::Cast::To<CBookVba>(&object))
        return book->Closed();
    if (const auto* sheet = dynamic_cast<const Spreadsheet::Sheet*>(&object)) {
        const Spreadsheet::Book* book = sheet->GetBook();
        const auto* layer = book ? Spreadsheet::Cast::To<CBookVba>(book) : nullptr;
        return !book || (layer && layer->Closed());
    }
    return false;
}

Spreadsheet::Object* CObjectHost::ApplicationObject()
{
    Spreadsheet::Application* application = Spreadsheet::Application::Existing();
    return application && Spreadsheet::Cast::To<CVbObject>(application) ? application : nullptr;
}

Spreadsheet::Object* CObjectHost::WorksheetFunction() { return &CWorksheetFunction::Instance(); }

CObjectHost& ObjectHost()
{
    static CObjectHost host;
    return host;
}

void InstallObjectModel(CEngine& engine)
{
    static object_host_detail::CRangeObjects ranges;
    engine.SetHost(&ObjectHost());
    WbLib::InstallRangeObjects(&ranges);
    InstallWorkbookEngine();
}

Spreadsheet::Object* CObjectHost::SelectedObject(Spreadsheet::Window& window) { return window.SelectedShape(); }

} // namespace VBE
