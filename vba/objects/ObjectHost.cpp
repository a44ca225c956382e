#include "vba/objects/ObjectHost.h"

#include "vba/objects/Book.h"
#include "vba/objects/ClassInstance.h"
#include "vba/objects/Collection.h"
#include "vba/objects/EngineObjects.h"
#include "vba/objects/ListObjects.h"
#include "vba/objects/Names.h"
#include "vba/objects/Range.h"
#include "vba/objects/ShapeCollections.h"
#include "vba/objects/SortObject.h"
#include "vba/objects/Sheets.h"
#include "vba/objects/UserFormHost.h"
#include "vba/objects/RangeReaders.h"
#include "vba/objects/VbaGlobals.h"

#include "vba/WorkbookEngine.h"

#include "workbook/VbaEngine.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/MenuBars.h"
#include "model/MenuControlParent.h"
#include "model/Shape.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/SortSettings.h"
#include "model/Table.h"
#include "model/Window.h"
#include "model/vba/BarControls.h"
#include "model/vba/ControlData.h"
#include "model/vba/Module.h"
#include "model/Windows.h"
#include "vba/Nodes.h"
#include "vba/Variables.h"

#include <typeinfo>
#include <utility>
#include <vector>

namespace VBE {

namespace object_host_detail {

// The sheet a part of one stands on (a sort, its keys, a table), which
// may be gone; whether the object is such a part.
bool PartOfSheet(const Spreadsheet::Object& object, const Spreadsheet::Datasheet*& sheet)
{
    if (const auto* sort = dynamic_cast<const Spreadsheet::Sort::Sort*>(&object))
        sheet = sort->Owner();
    else if (const auto* fields = dynamic_cast<const Sort::CFields*>(&object))
        sheet = fields->Settings().Owner();
    else if (const auto* table = dynamic_cast<const CListObject*>(&object))
        sheet = table->Table().Owner();
    else
        return false;
    return true;
}

// Which of the book's objects a type is, by the casts IsOfClosedBook
// makes, in its order.
enum class BookPart : std::uint8_t { None, Sheet, Window, SheetPart, Shape, Fill };

BookPart FindBookPart(const Spreadsheet::Object& object)
{
    const Spreadsheet::Datasheet* sheet = nullptr;
    if (dynamic_cast<const CVbaClass*>(&object))
        return BookPart::None;
    if (dynamic_cast<const Spreadsheet::Sheet*>(&object))
        return BookPart::Sheet;
    if (dynamic_cast<const Spreadsheet::Window*>(&object))
        return BookPart::Window;
    if (PartOfSheet(object, sheet))
        return BookPart::SheetPart;
    if (dynamic_cast<const Spreadsheet::Shapes::Shape*>(&object))
        return BookPart::Shape;
    if (dynamic_cast<const Shapes::CFill*>(&object))
        return BookPart::Fill;
    return BookPart::None;
}

// FindBookPart, kept per type: the few types code calls members of are met
// again and again.
BookPart BookPartOf(const Spreadsheet::Object& object)
{
    thread_local std::vector<std::pair<const std::type_info*, BookPart>> known;
    const std::type_info* type = &typeid(object);
    for (const auto& [seen, part] : known)
        if (seen == type)
            return part;
    const BookPart part = FindBookPart(object);
    known.emplace_back(type, part);
    return part;
}

// The objects of the program's books, as opposed to the engine's own
// (class instances, collections, user forms, Err): the application, the
// books, sheets, windows and shapes, the parts of sheets and shapes, and
// every object that holds a book. Nothing here follows a book pointer: the
// object may have outlived it.
bool StandsOnBook(const Spreadsheet::Object& object)
{
    if (dynamic_cast<const CVbaClass*>(&object))
        return false;
    const Spreadsheet::Datasheet* sheet = nullptr;
    const auto* vba = Spreadsheet::Cast::To<CVbObject>(&object);
    return (vba && vba->HomeBook()) || Spreadsheet::Cast::To<CBookVba>(&object) ||
           dynamic_cast<const CBooks*>(&object) || dynamic_cast<const Spreadsheet::Sheet*>(&object) ||
           dynamic_cast<const Spreadsheet::Window*>(&object) ||
           dynamic_cast<const Spreadsheet::Shapes::Shape*>(&object) || dynamic_cast<const CListObjects*>(&object) ||
           dynamic_cast<const Shapes::CFill*>(&object) || PartOfSheet(object, sheet) ||
           &object == Spreadsheet::Application::Existing();
}

// What a function called from a cell may not change: the objects of the
// books, and the program's own windows beside them (user forms and their
// controls, menu bars, their menus, items and lists of items, the ribbon).
bool OfTheProgram(const Spreadsheet::Object& object)
{
    if (StandsOnBook(object) || dynamic_cast<const Spreadsheet::Vba::ControlData*>(&object) ||
        dynamic_cast<const Spreadsheet::Menu::Bars*>(&object) ||
        dynamic_cast<const Spreadsheet::Menu::Control*>(&object) ||
        dynamic_cast<const Spreadsheet::Menu::Controls*>(&object) ||
        dynamic_cast<const Spreadsheet::Vba::Controls::ControlBarItem*>(&object))
        return true;
    const auto* vba = Spreadsheet::Cast::To<CVbObject>(&object);
    return vba && vba->PartOfProgram();
}

// The application's settings a function called from a cell may write: they
// change no book and no window. Every other write of the application (the
// mode of calculation, the active window's state and scroll bars, the
// clipboard's marquee, the formula bar, the program's visibility) and any
// setting added later is refused there.
bool IsSettingOfNoBook(std::u16string_view member)
{
    static constexpr std::u16string_view settings[] = {u"AskToUpdateLinks", u"Cursor", u"DisplayAlerts",
                                                       u"EnableEvents", u"ScreenUpdating"};
    for (std::u16string_view setting : settings)
        if (Utils::EqualsNoCase(member, setting))
            return true;
    return false;
}

// A sheet of an open book; the pointer is not followed, as the sheet may be
// gone.
bool IsOpenSheet(const Spreadsheet::Datasheet* sheet)
{
    const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    for (unsigned i = 0; i < books.Count(); ++i) {
        const Spreadsheet::Sheets& sheets = books.Item(i)->GetSheets();
        for (std::uint32_t k = 0; k < sheets.Count(); ++k)
            if (sheets.Item(k) == static_cast<const Spreadsheet::Sheet*>(sheet))
                return true;
    }
    return false;
}

// A window of an open book; its own book pointer is not followed, as the
// book may be gone.
bool IsOpenWindow(const Spreadsheet::Window& window)
{
    const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    for (unsigned i = 0; i < books.Count(); ++i) {
        Spreadsheet::Windows& windows = books.Item(i)->GetWindows();
        for (unsigned k = 0; k < windows.Count(); ++k)
            if (windows.Item(k).Get() == &window)
                return true;
    }
    return false;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view start)
{
    return text.size() >= start.size() && Utils::EqualsNoCase(text.substr(0, start.size()), start);
}

// The methods that change cells, rows, columns, sheets, names, books or
// windows, or run the program's commands, of whatever object has them.
bool IsChangingMember(std::u16string_view member)
{
    static constexpr std::u16string_view starts[] = {u"Add",    u"Calculate", u"Clear", u"Delete",
                                                     u"Execute", u"Insert",   u"Open",  u"Paste", u"Remove"};
    static constexpr std::u16string_view names[] = {
        u"Activate", u"ActivateNext", u"ActivatePrevious", u"AdvancedFilter", u"Apply", u"AutoFill", u"AutoFilter",
        u"AutoFit", u"ChangeFileAccess", u"Close", u"Copy", u"Cut", u"FillDown", u"FillLeft", u"FillRight",
        u"FillUp", u"Follow", u"FollowHyperlink", u"GoalSeek", u"Group", u"LargeScroll", u"Merge", u"Move",
        u"NewWindow", u"PrintOut", u"PrintPreview", u"ProcessCommand", u"Protect", u"Quit", u"Replace",
        u"RunAutoMacros", u"Save", u"SaveAs", u"SaveCopyAs", u"SaveData", u"SaveDataAs", u"ScaleHeight", u"ScaleWidth",
        u"Select", u"SetRange", u"SmallScroll", u"Sort", u"TextToColumns", u"Ungroup", u"UnMerge", u"Unprotect",
        u"UserPicture",
        // Of the application and the program's windows: a jump to a place,
        // code set to run later or on a key (it would run outside the
        // call's rule), a form shown or hidden (its window, and a modal
        // one's loop running the form's code).
        u"Goto", u"Hide", u"OnKey", u"OnTime", u"Show"};
    // Reading members that merely start like a change.
    if (StartsWithNoCase(member, u"Address") || Utils::EqualsNoCase(member, u"AddIns"))
        return false;
    for (std::u16string_view start : starts)
        if (StartsWithNoCase(member, start))
            return true;
    for (std::u16string_view name : names)
        if (Utils::EqualsNoCase(member, name))
            return true;
    return false;
}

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
    // A document module's Me is the sheet or the book that owns it; a
    // form's, the form.
    const auto* document = dynamic_cast<const Spreadsheet::Vba::ObjectModule*>(&module);
    Spreadsheet::Vba::ModuleOwner* owner = document ? document->Owner() : nullptr;
    Spreadsheet::Object* me = dynamic_cast<Spreadsheet::Sheet*>(owner);
    if (!me)
        me = dynamic_cast<Spreadsheet::Book*>(owner);
    if (me && scope.Find(u"ME") == InvalidIndex) {
        // A constant: no assignment and no procedure taking it by
        // reference can make it name anything else.
        CVariable* variable = scope.Get(scope.Declare(u"ME", u"Object"));
        variable->value.SetObject(me, true);
        variable->isConstant = true;
    }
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
    // Every member call on an object asks: a class instance or a collection
    // is none of the book's objects below, only the book of its module
    // counts. The failed casts of the kinds below are what a call paid,
    // so each type's kind is found once (a dynamic cast answers by the
    // object's type alone).
    const object_host_detail::BookPart part = object_host_detail::BookPartOf(object);
    if (const auto* book = Spreadsheet::Cast::To<CBookVba>(&object))
        return book->Closed();
    switch (part) {
    case object_host_detail::BookPart::Sheet: {
        const Spreadsheet::Book* book = dynamic_cast<const Spreadsheet::Sheet&>(object).GetBook();
        const auto* layer = book ? Spreadsheet::Cast::To<CBookVba>(book) : nullptr;
        return !book || (layer && layer->Closed());
    }
    case object_host_detail::BookPart::Window:
        return !object_host_detail::IsOpenWindow(dynamic_cast<const Spreadsheet::Window&>(object));
    case object_host_detail::BookPart::SheetPart: {
        const Spreadsheet::Datasheet* sheet = nullptr;
        object_host_detail::PartOfSheet(object, sheet);
        return !object_host_detail::IsOpenSheet(sheet);
    }
    default: break;
    }
    // The objects code keeps of a book hold it by a handle; a shape answers
    // its book while it stands on a sheet of one.
    const auto* kept = Spreadsheet::Cast::To<CVbObject>(&object);
    const Spreadsheet::BookHandle* home = kept ? kept->HomeBook() : nullptr;
    if (home && home->Gone())
        return true;
    const Spreadsheet::Book* book = home ? home->Get() : nullptr;
    if (part == object_host_detail::BookPart::Shape)
        book = dynamic_cast<const Spreadsheet::Shapes::Shape&>(object).GetBook();
    else if (part == object_host_detail::BookPart::Fill)
        book = dynamic_cast<const Shapes::CFill&>(object).Owner().GetBook();
    const auto* layer = book ? Spreadsheet::Cast::To<CBookVba>(book) : nullptr;
    return layer && layer->Closed();
}

bool CObjectHost::HoldsOnlyWhatIsGone(const Spreadsheet::Object& object)
{
    // A range keeps its deleted sheet apart from one made later at its
    // index: its cells are gone, though the book is not.
    if (const auto* range = Spreadsheet::Cast::To<CRange>(&object); range && range->SheetRemoved())
        return true;
    return IsOfClosedBook(object);
}

bool CObjectHost::ChangesBook(const Spreadsheet::Object& object, const std::u16string& member, bool write)
{
    if (!object_host_detail::OfTheProgram(object))
        return false;
    if (write)
        return &object != ApplicationObject() || !object_host_detail::IsSettingOfNoBook(member);
    return object_host_detail::IsChangingMember(member);
}

CHost::TypeFit CObjectHost::FitsType(std::u16string_view typeName, const Spreadsheet::Object& object)
{
    // The application the engine's host hands out, which need not be this
    // one's default.
    if (Utils::EqualsNoCase(typeName, u"Application"))
        return &object == ApplicationObject() ? TypeFit::Fits : TypeFit::Mismatch;
    using Test = bool (*)(const Spreadsheet::Object&);
    // SelectedSheets hands out the active sheet itself when no group of
    // sheets is selected: Sheets takes it as the group of that one.
    const Test sheets = [](const Spreadsheet::Object& o) {
        return dynamic_cast<const CSheets*>(&o) != nullptr || dynamic_cast<const Spreadsheet::Sheet*>(&o) != nullptr;
    };
    static const std::pair<std::u16string_view, Test> types[] = {
        {u"Workbook", [](const Spreadsheet::Object& o) { return dynamic_cast<const Spreadsheet::Book*>(&o) != nullptr; }},
        {u"Workbooks", [](const Spreadsheet::Object& o) { return dynamic_cast<const CBooks*>(&o) != nullptr; }},
        {u"Worksheet",
         [](const Spreadsheet::Object& o) { return dynamic_cast<const Spreadsheet::Datasheet*>(&o) != nullptr; }},
        {u"Sheets", sheets},
        {u"Worksheets", sheets},
        {u"Range", [](const Spreadsheet::Object& o) { return Spreadsheet::Cast::To<CRange>(&o) != nullptr; }},
        {u"Collection", [](const Spreadsheet::Object& o) { return dynamic_cast<const CCollection*>(&o) != nullptr; }},
        {u"Window", [](const Spreadsheet::Object& o) { return dynamic_cast<const Spreadsheet::Window*>(&o) != nullptr; }},
        {u"Shape",
         [](const Spreadsheet::Object& o) { return dynamic_cast<const Spreadsheet::Shapes::Shape*>(&o) != nullptr; }},
        {u"Name", [](const Spreadsheet::Object& o) { return dynamic_cast<const CName*>(&o) != nullptr; }},
        {u"Names", [](const Spreadsheet::Object& o) { return dynamic_cast<const CNames*>(&o) != nullptr; }},
    };
    for (const auto& [name, test] : types)
        if (Utils::EqualsNoCase(typeName, name))
            return test(object) ? TypeFit::Fits : TypeFit::Mismatch;
    return TypeFit::Unknown;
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
