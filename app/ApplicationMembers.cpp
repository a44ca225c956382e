// The application as VBA's Application object: its methods, parameterised
// properties and properties by name. Failures raise run-time error 95 with
// a message that names the member.

#include "app/Application.h"

#include "app/Frame.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/ClipboardModel.h"
#include "model/MenuBars.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/vba/Project.h"
#include "ribbon/RibbonObjects.h"
#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"
#include "vba/objects/Book.h"
#include "vba/objects/IconsObject.h"
#include "workbook/BookImpl.h"
#include "workbook/extractors/Lookups.h"

#include <array>
#include <cmath>

namespace Quillan {

namespace {

using VBE::CArguments;

// Each failure in these members ends here, with number 95 and no third detail (the null). Callers
// leave their branch straight after the call, so none of them depends on whether RaiseError comes
// back.
void AppRaiseMember(const std::u16string& message) { VBE::CEngine::Instance().RaiseError(message, nullptr, 95); }

bool AppMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// This tests the stored type and converts nothing: a number 1 is not a Boolean here, although
// ToBool could turn it into one. The property setters rely on that to refuse numbers.
bool AppIsBooleanValue(const _st_variant& value) { return value.Type() == VariantType::Boolean; }
bool AppIsNumberValue(const _st_variant& value) { return value.Type() == VariantType::Number; }

void AppSetObject(_st_variant& result, Spreadsheet::Object* object)
{
    // A null object leaves result as the caller passed it, and no error is raised. A caller that
    // wants an error for a missing object has to test for it first, as the CommandBars lookup by
    // name does.
    if (object)
        result.SetObject(object, true);
}

void AppSetNewObject(_st_variant& result, const Spreadsheet::SharedPtr<Spreadsheet::Object>& object)
{
    if (object)
        result.SetObject(object.Get(), true);
}

// The built-in functions of the same names answer the Active... members.
void AppCallBuiltin(const char16_t* name, const CArguments& arguments, _st_variant& result)
{
    VBE::CBuiltinFunctions& table = VBE::CBuiltinFunctions::Instance();
    table.CallById(table.FindFunctionID(name), arguments, result);
}

// Named arguments mapped onto the parameter list; missing ones are null.
std::vector<_st_variant*> AppSlots(const CArguments& arguments, const std::vector<std::u16string>& names)
{
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    // The resize guarantees one slot for each name even if MapByName leaves the list shorter.
    // Callers therefore index without a size check: GetOpenFileName passes five names and reads
    // slots[4] directly.
    slots.resize(names.size(), nullptr);
    return slots;
}

// An argument left out (null slot) and one passed as an empty variant count the same. OnKey uses
// this to choose between setting and erasing a key, and the file dialogs to choose their defaults.
bool AppPresent(const _st_variant* value) { return value && !value->IsEmpty(); }

// Without arguments the whole collection is the answer. Otherwise a string selects a bar by name,
// and anything else is converted to a number and used as a zero-based index.
void AppCommandBarsMember(Spreadsheet::Application& app, const CArguments& arguments, _st_variant& result)
{
    Spreadsheet::Menu::Bars& bars = app.GetCommandBars();
    if (arguments.Count() == 0)
        return AppSetObject(result, &bars);
    const _st_variant value = VBE::ResolveValue(arguments.Value(0), true);
    if (value.IsString()) {
        // The last bar of that name: the program's own menu bar follows the
        // model's of the same name.
        Spreadsheet::Menu::Bar* found = nullptr;
        for (unsigned i = 0; i < bars.Count(); ++i)
            if (const auto& bar = bars.Item(i); bar && Utils::EqualsNoCase(bar->Name(), value.GetString()))
                found = bar.Get();
        if (!found)
            return AppRaiseMember(u"Invalid CommandBar name");
        return AppSetObject(result, found);
    }
    const double index = value.ToDouble();
    // The range test runs on the double before the cast, and its negated form also refuses NaN,
    // for which both comparisons are false. With 3 bars, 0 to 2 pass and 3 fails; 1.7 passes and
    // is cut to 1. The null test comes second because Item may be asked just for an index in
    // range.
    if (!(index >= 0 && index < bars.Count()) || !bars.Item(static_cast<unsigned>(index)))
        return AppRaiseMember(u"Invalid CommandBar object");
    AppSetObject(result, bars.Item(static_cast<unsigned>(index)).Get());
}

// Without an argument this makes a new collection object on each call. With one argument it
// returns an open book, found by name for a string or by one-based position for a number; other
// types are refused and not converted.
void AppWorkbooksMember(Spreadsheet::Application& app, const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() == 0)
        return AppSetNewObject(result, Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new VBE::CBooks));
    if (arguments.Count() > 1)
        return AppRaiseMember(u"Application.Workbooks: wrong number of arguments");
    const _st_variant value = VBE::ResolveValue(arguments.Value(0), true);
    if (value.IsString()) {
        Spreadsheet::Book* book = SpreadsheetExtractors::FindBook(value.GetString());
        if (!book)
            return AppRaiseMember(u"Workbooks::Item: Invalid name");
        return AppSetObject(result, book);
    }
    if (!value.IsNumber())
        return AppRaiseMember(u"Application.Workbooks: invalid type");
    const double n = value.ToDouble();
    Spreadsheet::Books& books = app.GetBooks();
    // Positions count from 1 here, while Item counts from 0. With 2 books open, 1 gives Item(0)
    // and 2 gives Item(1), while 0, 2.5 and NaN raise the error. Testing before the cast keeps the
    // subtraction below from wrapping around at zero.
    if (!(n >= 1 && n <= books.Count()))
        return AppRaiseMember(u"Application.Workbooks: invalid index");
    AppSetObject(result, books.Item(static_cast<unsigned>(n) - 1).Get());
}

// Evaluates a formula text against the active book. A plain value is returned as it is, and a
// reference to an area becomes a Range object made by the engine's host. Text that cannot be
// evaluated raises an error, but empty text or a missing calculation layer just leaves result
// untouched.
void AppEvaluateMember(Spreadsheet::Application& app, const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return AppRaiseMember(u"Evaluate: Wrong number of arguments.");
    const std::u16string text = VBE::ToString(arguments.Value(0));
    if (text.empty())
        return;
    Spreadsheet::Book* book = app.ActiveBook();
    WbLib::CBookImpl* logic = WbLib::CBookImpl::Of(book);
    if (!logic)
        return;
    _st_variant value;
    // NoSheet is passed because the text need not name a sheet. The sheet for such a reference is
    // chosen further down, once it is known that the value is a reference at all.
    if (!logic->EvaluateText(text, _st_ref::NoSheet, value))
        return AppRaiseMember(u"Evaluate: Invalid formula '" + text + u"'");
    const _st_ref* reference = value.GetRef();
    if (!reference) {
        result = value;
        return;
    }
    // A reference that is no area, or whose range is invalid, ends the call without an error and
    // without a value.
    if (!reference->IsArea() || !reference->range.IsValid())
        return;
    // Text without a sheet reads on the active sheet of the book.
    std::uint16_t sheet = reference->sheet;
    // The second test also sends an index that has no sheet in this book to the active sheet. If
    // the book has no active window, or the window no active sheet, sheet 0 is used.
    if (sheet == _st_ref::NoSheet || !book->GetSheets().Item(sheet)) {
        Spreadsheet::Window* window = book->ActiveWindow();
        Spreadsheet::Sheet* active = window ? window->ActiveSheet() : nullptr;
        sheet = active ? active->SheetIndex() : 0;
    }
    VBE::CHost::Areas areas;
    areas.book = book;
    areas.sheet = sheet;
    areas.ranges.push_back(reference->range);
    AppSetNewObject(result, VBE::CEngine::Instance().Host().MakeRange(VBE::CHost::RangeKind::Cells, areas));
}

// The key of an OnKey text: "^" Ctrl, "+" Shift, "%" Alt, then a character
// or a "{NAME}" of a special key.
Spreadsheet::Vba::KeyAssignment AppParseOnKey(std::u16string_view text)
{
    struct NamedKey {
        const char16_t* name;
        std::uint8_t code;
    };
    // The names keep their closing brace because the text is cut just behind it: "{END}" is
    // compared as "END}". The whole token must match, ignoring case, so the order of entries has
    // no effect on the result.
    static constexpr NamedKey kNamedKeys[] = {
        {u"BACKSPACE}", 8}, {u"BS}", 8},      {u"BREAK}", 19},      {u"CAPSLOCK}", 20}, {u"CLEAR}", 12},
        {u"DELETE}", 46},   {u"DEL}", 46},    {u"DOWN}", 40},       {u"END}", 35},      {u"ENTER}", 13},
        {u"~}", 13},        {u"ESCAPE}", 27}, {u"ESC}", 27},        {u"HELP}", 47},     {u"HOME}", 36},
        {u"INSERT}", 45},   {u"LEFT}", 37},   {u"NUMLOCK}", 144},   {u"PGDN}", 34},     {u"PGUP}", 33},
        {u"RETURN}", 13},   {u"RIGHT}", 39},  {u"SCROLLLOCK}", 145}, {u"TAB}", 9},      {u"UP}", 38},
    };
    Spreadsheet::Vba::KeyAssignment key;
    std::size_t at = 0;
    // Signs are collected in any order until the first other character. For "^+{F5}" bits 1 and 2
    // are set and the loop stops at the brace, at index 2. A repeated sign changes nothing, since
    // the bits are or-ed.
    for (; at < text.size(); ++at) {
        if (text[at] == u'^')
            key.modifiers |= 1;
        else if (text[at] == u'+')
            key.modifiers |= 2;
        else if (text[at] == u'%')
            key.modifiers |= 4;
        else
            break;
    }
    // Empty text, or text made up of modifier signs alone, ends here with no key set from it.
    if (at >= text.size())
        return key;
    // Outside braces one character is the key, and whatever follows it is ignored: "^ab" is read
    // as Ctrl with a.
    if (text[at] != u'{') {
        key.SetKeyFromChar(text[at]);
        return key;
    }
    const std::u16string_view rest = text.substr(at + 1);
    const std::size_t close = rest.find(u'}');
    // Without a closing brace the rest is taken as it stands. It then lacks the brace that each
    // table name ends with, so "{END" matches no name and falls through to its first character.
    const std::u16string_view name = close == std::u16string_view::npos ? rest : rest.substr(0, close + 1);
    for (const NamedKey& named : kNamedKeys)
        if (Utils::EqualsNoCase(name, named.name)) {
            key.keyCode = named.code;
            return key;
        }
    // The function keys follow one another from 112, so the code is computed: "{F5}" is compared
    // as "F5}" and gives 111 + 5 = 116.
    for (int f = 1; f <= 12; ++f) {
        const std::u16string function = u"F" + Utils::DecodeUtf8(std::to_string(f)) + u"}";
        if (Utils::EqualsNoCase(name, function)) {
            key.keyCode = static_cast<std::uint8_t>(111 + f);
            return key;
        }
    }
    // An unmatched name stands for its first character. This is how a modifier sign can itself be
    // the key: "{+}" leaves "+}", which no table entry equals, and so the key is the plus sign.
    if (!rest.empty())
        key.SetKeyFromChar(rest.front());
    return key;
}

// Assigns a procedure to a key in the active book's project, or removes the assignment when no
// procedure is given. Both paths use the key parsed from the text, so an assignment is removed by
// naming the same key with the same modifiers.
void AppOnKeyMember(Spreadsheet::Application& app, const CArguments& arguments)
{
    const auto slots = AppSlots(arguments, {u"key", u"procedure"});
    const Spreadsheet::Vba::KeyAssignment key = AppParseOnKey(VBE::ToString(slots[0]));
    Spreadsheet::Book* book = app.ActiveBook();
    Spreadsheet::Vba::Project* project = book ? &book->GetProject() : nullptr;
    Utils::Assert(project != nullptr, u"OnKeyImpl: VbProject missed");
    if (AppPresent(slots[1]))
        project->SetKey(key, VBE::ToString(slots[1]));
    else
        project->EraseKey(key);
}

// Both the time and the procedure are checked before anything is scheduled, so a refused call
// leaves no timer behind. The types are strict: the time must already be a number and the
// procedure a string.
void AppOnTimeMember(Spreadsheet::Application& app, const CArguments& arguments)
{
    const auto slots = AppSlots(arguments, {u"earliesttime", u"procedure", u"latesttime", u"schedule"});
    const _st_variant earliest = VBE::ResolveValue(slots[0], true);
    if (!earliest.IsNumber())
        return AppRaiseMember(u"OnTime: Invalid EarliestTime argument.");
    const _st_variant procedure = VBE::ResolveValue(slots[1], true);
    if (!procedure.IsString())
        return AppRaiseMember(u"OnTime: Invalid Procedure argument.");
    app.OnTime(earliest.ToDouble(), std::u16string(procedure.GetString()), {});
}

void AppRunMember(Spreadsheet::Application& app, const CArguments& arguments, _st_variant&)
{
    // The list is built on the first call and shared by later ones: "macro", then "arg1" to
    // "arg10". A slot's index is therefore also its argument number, with the macro name in slot
    // 0.
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> list{u"macro"};
        for (int i = 1; i <= 10; ++i)
            list.push_back(u"arg" + Utils::DecodeUtf8(std::to_string(i)));
        return list;
    }();
    const auto slots = AppSlots(arguments, names);
    const std::u16string macro = VBE::ToString(slots[0]);
    if (macro.empty())
        return AppRaiseMember(u"Application::Run: Missed name of macro.");
    // The arguments given, in order, up to the last one present.
    std::vector<_st_variant> values;
    std::size_t last = 0;
    for (std::size_t i = 1; i < slots.size(); ++i)
        if (slots[i])
            last = i;
    // Gaps are kept as empty values so that later arguments stay in position, while omitted ones
    // at the end are dropped. With arg1 and arg3 given, last is 3 and the macro receives three
    // values, the second of them empty. With none given, last stays 0 and the list is empty.
    for (std::size_t i = 1; i <= last; ++i)
        values.push_back(slots[i] ? VBE::ResolveValue(slots[i], false) : _st_variant());
    app.Run(macro, values, true);
}

void AppShowRibbon(bool on)
{
    // Without a main window, or before it has a ribbon, the request is dropped without an error.
    CFrame* frame = CFrames::Main();
    if (!frame || !frame->GetRibbon())
        return;
    frame->GetRibbon()->SetVisible(on);
}

// The active window's size and place in points, the top negated.
bool AppWindowMetric(Spreadsheet::Window* window, const std::u16string& name, _st_variant& result)
{
    // GetProperty uses this call as a condition in its chain of names: true means that the name
    // was one of the four and has been dealt with, false that the chain must go on.
    std::int32_t units = 0;
    if (AppMemberIs(name, u"Height"))
        units = window ? window->Height() : 0;
    else if (AppMemberIs(name, u"Left"))
        units = window ? window->Left() : 0;
    else if (AppMemberIs(name, u"Width"))
        units = window ? window->Width() : 0;
    else if (AppMemberIs(name, u"Top"))
        units = window ? -window->Top() : 0;
    else
        return false;
    // The product is widened to 64 bits because units * 72 would leave the 32-bit range from about
    // 29.8 million units. The division is whole: 10000 units give 720, and 1005 give 72, not
    // 72.36. Without a window result stays untouched, yet the name still counts as found.
    if (window)
        result = _st_variant(static_cast<double>(static_cast<std::int64_t>(units) * 72 / 1000));
    return true;
}

} // namespace

const void* CApplication::Cast(unsigned typeId) const
{
    // The result is a void pointer, so the caller reads it as exactly the type it asked for. The
    // static_cast must therefore come first, to move the pointer to the CVbObject part of this
    // object. Other type ids are left to the base class.
    if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>())
        return static_cast<const VBE::CVbObject*>(this);
    return Spreadsheet::Application::Cast(typeId);
}

// This must answer the same type ids as the const overload, or a cast would depend on the
// constness of the object.
void* CApplication::Cast(unsigned typeId)
{
    if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>())
        return static_cast<VBE::CVbObject*>(this);
    return Spreadsheet::Application::Cast(typeId);
}

// Runs the first branch whose name matches, ignoring case. False means that the name is no member
// handled here; a member that raised an error, or that has no value to give, still returns true.
bool CApplication::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    auto is = [&name](const char16_t* member) { return AppMemberIs(name, member); };
    if (is(u"ExecuteExcel4Macro")) {
        // Two texts are recognised, compared whole apart from case, so even an added space
        // prevents a match. Other text is accepted and does nothing.
        const std::u16string text = VBE::ToString(arguments.Value(0));
        if (Utils::EqualsNoCase(text, u"SHOW.TOOLBAR(\"Ribbon\",False)"))
            AppShowRibbon(false);
        else if (Utils::EqualsNoCase(text, u"SHOW.TOOLBAR(\"Ribbon\",True)"))
            AppShowRibbon(true);
    } else if (is(u"Ribbon")) {
        // A new wrapper over the main frame's ribbon on every access; none
        // without a main window.
        CFrame* frame = CFrames::Main();
        if (frame && frame->GetRibbon())
            AppSetNewObject(result, Spreadsheet::MakeShared<::Ribbon::VBE::CRibbon>(*frame->GetRibbon()));
    } else if (is(u"ActiveCell") || is(u"ActiveChart") || is(u"ActiveShape") || is(u"ActiveSheet") ||
               is(u"ActiveWindow") || is(u"ActiveWorkbook")) {
        // The built-in table is asked with the upper-case name, so ActiveCell is looked up as
        // ACTIVECELL however the code wrote it.
        const std::u16string upper = Utils::ToUpper(name);
        AppCallBuiltin(upper.c_str(), arguments, result);
    } else if (is(u"Calculate") || is(u"CalculateFull") || is(u"CalculateFullRebuild")) {
        const bool full = is(u"CalculateFullRebuild");
        // All open books are calculated, not just the active one.
        for (unsigned i = 0; i < GetBooks().Count(); ++i)
            if (const auto& book = GetBooks().Item(i))
                book->Calculate(full, Spreadsheet::Book::NoSheet);
    } else if (is(u"CommandBars")) {
        AppCommandBarsMember(*this, arguments, result);
    } else if (is(u"Evaluate")) {
        AppEvaluateMember(*this, arguments, result);
    } else if (is(u"GetOpenFileName")) {
        const auto slots = AppSlots(arguments, {u"filefilter", u"filterindex", u"title", u"buttontext", u"multiselect"});
        // The largest unsigned value tells the dialog that no filter index was given, which keeps
        // that case apart from a given 0.
        const unsigned index = AppPresent(slots[1]) ? static_cast<unsigned>(VBE::ResolveValue(slots[1], true).ToDouble())
                                                 : 0xFFFFFFFFu;
        const bool multi = AppPresent(slots[4]) && VBE::ResolveValue(slots[4], true).ToBool();
        result = GetOpenFilename(VBE::ToString(slots[0]), index, VBE::ToString(slots[2]), VBE::ToString(slots[3]), multi);
    } else if (is(u"GetSaveAsFileName")) {
        const auto slots =
            AppSlots(arguments, {u"initialfilename", u"filefilter", u"filterindex", u"title", u"buttontext"});
        const unsigned index = AppPresent(slots[2]) ? static_cast<unsigned>(VBE::ResolveValue(slots[2], true).ToDouble())
                                                 : 0xFFFFFFFFu;
        result = GetSaveAsFilename(VBE::ToString(slots[0]), VBE::ToString(slots[1]), index, VBE::ToString(slots[3]),
                                   VBE::ToString(slots[4]));
    } else if (is(u"OnKey")) {
        AppOnKeyMember(*this, arguments);
    } else if (is(u"OnTime")) {
        AppOnTimeMember(*this, arguments);
    } else if (is(u"ProcessCommand")) {
        ExecuteShellCommand(VBE::ToString(AppSlots(arguments, {u"name"})[0]));
    } else if (is(u"Run")) {
        AppRunMember(*this, arguments, result);
    } else if (is(u"Volatile")) {
    } else if (is(u"Wait")) {
        const double until = VBE::ResolveValue(AppSlots(arguments, {u"time"})[0], true).ToDouble();
        // Whole seconds, without handling events meanwhile. Each second is
        // a step of the running code, as a loop pass is: the user's stop and
        // a close end a Wait for a far time as they end any loop, rather
        // than leaving the program frozen until then.
        VBE::CEngine& engine = VBE::CEngine::Instance();
        // A time already past returns at once. An infinite time is skipped by the isfinite test,
        // since now() could never reach it. The clock is read once per pass, so the wait can end
        // up to about a second late.
        while (std::isfinite(until) && until > now()) {
            sleep(1000);
            engine.Step();
        }
    } else if (is(u"Workbooks")) {
        AppWorkbooksMember(*this, arguments, result);
    } else if (is(u"WorksheetFunction")) {
        AppSetObject(result, VBE::CEngine::Instance().Host().WorksheetFunction());
    } else if (is(u"Quit")) {
        // Quit leaves by exception, so the running code is unwound up to the handler of CQuit, and
        // neither this function nor its callers in between continue.
        throw VBE::Exceptions::CQuit{};
    } else {
        return false;
    }
    return true;
}

// Reads a property by name and passes names it does not know to the VBA object base. Calculation,
// DisplayScrollbars and the window metrics return true with result untouched when there is no
// active book or window to read.
bool CApplication::GetProperty(const std::u16string& name, _st_variant& result)
{
    auto is = [&name](const char16_t* member) { return AppMemberIs(name, member); };
    Spreadsheet::Window* window = ActiveWindow();
    if (is(u"AskToUpdateLinks")) {
        result = _st_variant(askToUpdateLinks);
    } else if (is(u"DisplayAlerts")) {
        result = _st_variant(displayAlerts);
    } else if (is(u"DisplayFormulaBar")) {
        result = _st_variant(displayFormulaBar);
    } else if (is(u"EnableEvents")) {
        result = _st_variant(EnableEvents());
    } else if (is(u"ScreenUpdating")) {
        result = _st_variant(ScreenUpdating());
    } else if (is(u"Calculation")) {
        if (Spreadsheet::Book* book = ActiveBook())
            result = _st_variant(static_cast<double>(book->GetCalculationProperties().Calculation()));
    } else if (is(u"Cursor")) {
        result = _st_variant(static_cast<double>(cursor));
    } else if (is(u"CutCopyMode")) {
        result = _st_variant(GetClipboard().SourceBook() != nullptr);
    } else if (is(u"DisplayScrollbars")) {
        // One value stands for two bars: it is true when both are shown and false if either is
        // hidden.
        if (window)
            result = _st_variant(window->DisplayHorizontalScrollBar() && window->DisplayVerticalScrollBar());
    } else if (AppWindowMetric(window, name, result)) {
    } else if (is(u"Icons")) {
        AppSetNewObject(result, Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new VBE::CCustomIcons));
    } else if (is(u"TypeName")) {
        result = _st_variant(std::u16string(u"Application"));
    } else if (is(u"Version")) {
        result = _st_variant(std::u16string(u"16.0"));
    } else if (is(u"Visible")) {
        result = _st_variant(IsVisible());
    } else if (is(u"WindowState")) {
        // Unlike the other window properties, this one reports itself as not found when there is
        // no active window.
        if (!window)
            return false;
        result = _st_variant(static_cast<double>(window->WindowState()));
    } else {
        return VBE::CVbObject::GetProperty(name, result);
    }
    return true;
}

// Writes a property by name. A refused value raises the error but still returns true, because the
// name was recognised; false is kept for unknown names.
bool CApplication::SetProperty(const std::u16string& name, const _st_variant& given)
{
    auto is = [&name](const char16_t* member) { return AppMemberIs(name, member); };
    const _st_variant value = VBE::ResolveValue(&given, false);
    // The message names the property as documented, whatever case the
    // code wrote it in.
    auto booleanOnly = [&](const char16_t* property, auto&& store) {
        // A number is refused, not converted: DisplayAlerts = 0 raises the error and leaves the
        // flag as it was.
        if (!AppIsBooleanValue(value))
            return AppRaiseMember(std::u16string(property) +
                               u": Attempt to assign invalid value. Only boolean values are accepted.");
        store(value.ToBool());
    };
    Spreadsheet::Window* window = ActiveWindow();
    if (is(u"AskToUpdateLinks")) {
        booleanOnly(u"AskToUpdateLinks", [this](bool on) { askToUpdateLinks = on; });
    } else if (is(u"DisplayAlerts")) {
        booleanOnly(u"DisplayAlerts", [this](bool on) { displayAlerts = on; });
    } else if (is(u"DisplayFormulaBar")) {
        booleanOnly(u"DisplayFormulaBar", [this](bool on) {
            // The layout runs only on a real change, and the flag is stored first because the
            // layout reads it.
            if (on != displayFormulaBar) {
                displayFormulaBar = on;
                // The frame places its formula bar by the flag.
                if (CFrame* frame = CFrames::Main())
                    frame->LayoutRibbon();
            }
        });
    } else if (is(u"EnableEvents")) {
        booleanOnly(u"EnableEvents", [this](bool on) { SetEnableEvents(on); });
    } else if (is(u"ScreenUpdating")) {
        booleanOnly(u"ScreenUpdating", [this](bool on) { SetScreenUpdating(on); });
    } else if (is(u"Visible")) {
        if (!AppIsBooleanValue(value))
            AppRaiseMember(u"Visible: Invalid type.");
        else
            SetVisible(value.ToBool());
    } else if (is(u"Cursor")) {
        if (!AppIsNumberValue(value))
            AppRaiseMember(u"Cursor: Attempt to assign invalid value. Only numeric values are accepted.");
        else
            cursor = static_cast<std::int32_t>(value.ToDouble());
    } else if (is(u"Calculation")) {
        const auto mode = static_cast<std::int32_t>(VBE::ResolveValue(&given, true).ToDouble());
        // The mode is written to each open book, whereas reading the property asks the active book
        // alone.
        for (unsigned i = 0; i < GetBooks().Count(); ++i)
            if (const auto& book = GetBooks().Item(i))
                book->GetCalculationProperties().SetCalculation(mode);
    } else if (is(u"CutCopyMode")) {
        // Only False acts, by emptying the clipboard. Other values are ignored without an error.
        if (AppIsBooleanValue(value) && !value.ToBool())
            GetClipboard().Clear();
    } else if (is(u"DisplayScrollbars")) {
        // The type is checked before the window, so a wrong value raises the error even when no
        // window is open.
        if (!AppIsBooleanValue(value)) {
            AppRaiseMember(u"Application::DisplayScrollBars: invalid type");
        } else if (window) {
            window->SetDisplayHorizontalScrollBar(value.ToBool());
            window->SetDisplayVerticalScrollBar(value.ToBool());
        }
    } else if (is(u"WindowState")) {
        if (!AppIsNumberValue(value)) {
            AppRaiseMember(u"WindowState: Invalid type.");
        } else {
            const double state = value.ToDouble();
            // The comparison is made on the double, so a fraction such as -4143.5 is refused and
            // not cut to an accepted code by the cast below. The check also applies when there is
            // no window to set.
            if (state != -4143 && state != -4140 && state != -4137)
                AppRaiseMember(u"WindowState: Invalid argument.");
            else if (window)
                window->SetWindowState(static_cast<std::int32_t>(state));
        }
    } else {
        return false;
    }
    return true;
}

} // namespace Quillan
