/*
 * Builds the book's frame from the workbook part: date system, sheets, defined names, windows and
 * calculation settings. Workbook parses the text and calls the other loaders in a fixed order,
 * since names and views point to sheets by position and need them in the book first. Sheets are
 * created here without their cells; their part paths go to loader.sheets. The formula texts of
 * names likewise wait in loader.deferred. What cannot be taken over is mostly skipped with a
 * console line and a load note, while a foreign vocabulary or doubled key elements stop the load
 * with an exception.
 */
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorkbookPart.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"

#include <algorithm>
#include <set>
#include "workbook/LoadNotes.h"

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;
using Xml::RelNs;

// Two passes, so that a usable sheetId further down is not given away to an earlier sheet without
// one. The ids 3, 3, none, 1 give 3, 0, 0, 1 after the first pass and 3, 2, 4, 1 after the second.
std::vector<uint16_t> SheetIndexes(const std::vector<CElement>& sheetElements)
{
    constexpr uint16_t kUnset = 0;
    std::vector<uint16_t> indexes(sheetElements.size(), kUnset);
    std::set<uint16_t> taken;
    for (size_t i = 0; i < sheetElements.size(); ++i) {
        const auto id = Xml::ToInteger(sheetElements[i].AttributeOr(NoNs, "sheetId"));
        // The insert fails for an id already taken, which leaves the later element unset for the
        // second pass.
        if (id && *id >= 1 && *id <= 65534 && taken.insert(static_cast<uint16_t>(*id)).second)
            indexes[i] = static_cast<uint16_t>(*id);
    }
    // `next` moves forward only and is not reset between sheets, so the whole pass walks the range
    // of indexes once.
    uint32_t next = 1;
    for (uint16_t& index : indexes) {
        if (index != kUnset)
            continue;
        while (next <= 65534 && taken.count(static_cast<uint16_t>(next)))
            ++next;
        if (next > 65534)
            break;  // every index is taken: the rest stay 0 and are skipped
        index = static_cast<uint16_t>(next);
        taken.insert(index);
    }
    return indexes;
}

// A workbook element in a namespace of its own is a book of another
// vocabulary: the drafts of 2006 named the same parts with other URIs, and
// their books would open empty.
static void RefuseOtherVocabulary(const Xml::CPart& part)
{
    // An empty document is not refused: the caller returns and the book gets nothing from this
    // part.
    if (!part.Document() || part.Document()->EntryCount() == 0)
        return;
    CElement root(&part, 0);
    // The first entry can be the XML declaration; the top element is then taken from its children.
    if (root.QualifiedName() == "?xml") {
        const std::vector<CElement> children = root.Children();
        root = children.empty() ? CElement() : children.front();
    }
    // Meant for a workbook element whose namespace is not the expected one. A top element of
    // another name passes without an exception.
    if (!root || !Xml::EqualsNoCase(root.LocalName(), "workbook"))
        return;
    const std::string ns = root.Namespace();
    // This chooses the wording of the message; the load is refused either way.
    const bool draft = ns.find("/2006/") != std::string::npos;
    throw Serialization::CException(u"The workbook is written in " +
                                    std::u16string(draft ? u"the pre-standard 2006 format" : u"an unknown format") +
                                    u" (namespace '" + Xml::Wide(ns) +
                                    u"'); only books in the standard Office Open XML format can be opened.");
}

// Expects the workbook's relationships in the loader already, as Sheet looks its part up there by
// id. A part without a workbook element of the main namespace either throws or leaves the book
// untouched.
void Load::Workbook(CXlsmStgLoader& loader, const std::string& text)
{
    const auto part = loader.ParsePart(u"xl/workbook.xml", text);
    const CElement workbook = part->Root(MainNs, "workbook");
    if (!workbook) {
        RefuseOtherVocabulary(*part);
        return;
    }
    // Other readers take the last of two where this load takes the first.
    if (const std::string_view twin = Xml::TwinChild(workbook, {"workbookPr", "sheets", "definedNames"}); !twin.empty())
        throw Serialization::CException(u"The workbook part holds two " + Xml::Wide(twin) +
                                        u" elements; other programs could show the other one, so it is not opened.");
    // The date system comes first: the sheets' ISO dates become serials of it.
    if (const CElement properties = workbook.Child(MainNs, "workbookPr")) {
        loader.book.SetDate1904(Xml::ToBool(properties.AttributeOr(NoNs, "date1904"), false));
        CodeName(loader.book, Xml::Wide(properties.AttributeOr(NoNs, "codeName")));
    }
    // The book does not hold a protection of its structure or windows; a
    // save keeps the element as the file has it.
    if (const CElement protection = workbook.Child(MainNs, "workbookProtection")) {
        // Both flags default to false, so a protection element that locks neither structure nor
        // windows causes no note.
        const bool structure = Xml::ToBool(protection.AttributeOr(NoNs, "lockStructure"), false);
        const bool windows = Xml::ToBool(protection.AttributeOr(NoNs, "lockWindows"), false);
        if (structure || windows)
            WbLib::NoteLoadLoss(loader.book, u"Workbook protection this program does not apply (a save keeps it)",
                                structure && windows ? u"structure, windows" : structure ? u"structure" : u"windows");
    }
    ExternalReferences(loader, workbook);
    const std::vector<CElement> sheets = workbook.Child(MainNs, "sheets").Children(MainNs, "sheet");
    // Worked out over the whole list before a sheet is made, because an index depends on the ids
    // of the other elements too.
    const std::vector<uint16_t> indexes = SheetIndexes(sheets);
    for (size_t i = 0; i < sheets.size(); ++i)
        Sheet(loader, sheets[i], indexes[i]);
    // After the sheets: localSheetId and activeTab are looked up in the book's sheet list, which
    // has to be filled by then.
    DefinedNames(loader, workbook.Child(MainNs, "definedNames"));
    for (const CElement& view : workbook.Child(MainNs, "bookViews").Children(MainNs, "workbookView"))
        WorkbookView(loader.book, view);
    for (const CElement& calcPr : workbook.Children(MainNs, "calcPr"))
        CalcPr(loader.book, calcPr);
}

void Load::CodeName(Spreadsheet::Book& book, const std::u16string& codeName)
{
    // An equal name is left alone, which avoids setting, and perhaps being refused, what the book
    // already has.
    if (codeName.empty() || codeName == book.CodeName())
        return;
    // A refused code name does not stop the load: the book keeps the name it had, and the console
    // says why.
    try {
        book.SetCodeName(codeName);
    } catch (const Spreadsheet::Exception& refused) {
        book.GetConsole().WriteLine(u"The workbook's code name '" + codeName + u"' is not used: " + refused.Message());
    }
}

// The file's name for a sheet, or, when an earlier sheet has it already
// (names are compared without case; other readers open such books), that
// name with " (2)", " (3)" ... within the 31 characters a sheet name holds,
// as the .xls open names it; the open's message says so.
static std::u16string XlsxUnusedSheetName(CXlsmStgLoader& loader, const std::u16string& name)
{
    const Spreadsheet::Sheets& sheets = loader.book.GetSheets();
    // The usual case: the name is free and stays as written. The sheet being loaded is not in the
    // list yet, so it cannot collide with itself.
    if (!sheets.Item(std::u16string_view(name)))
        return name;
    // The counter is kept per name, in upper case to match the caseless comparison, and outlives
    // this call. Many sheets of one name then continue where the last search ended instead of
    // trying from 2 again.
    unsigned& next = loader.nextSheetNumber.try_emplace(::Utils::ToUpper(name), 2).first->second;
    for (;; ++next) {
        const std::u16string suffix = u" (" + Xml::Wide(std::to_string(next)) + u")";
        // The name gives way to the suffix: " (2)" takes 4 characters, so 27 of a 31-character
        // name are kept, and 26 once the number has two digits.
        size_t keep = 31 - std::min<size_t>(31, suffix.size());
        // A high surrogate at the cut would lose its other half and leave broken UTF-16, so it is
        // dropped as well.
        if (keep < name.size() && keep > 0 && name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF)
            --keep;
        const std::u16string candidate = name.substr(0, std::min(keep, name.size())) + suffix;
        if (!sheets.Item(std::u16string_view(candidate))) {
            // Steps past the number just used, ready for the next sheet of this name.
            ++next;
            WbLib::NoteLoadLoss(loader.book, u"Sheets renamed: an earlier sheet had the same name", candidate);
            return candidate;
        }
    }
}

uint8_t Load::SheetVisibility(const CElement& sheet)
{
    const std::string state = sheet.AttributeOr(NoNs, "state");
    return Xml::EqualsNoCase(state, "hidden") ? 1 : Xml::EqualsNoCase(state, "veryHidden") ? 2 : 0;
}

// Makes the sheet object, gives it name and visibility and records where its part lies; the cells
// are not read here.
void Load::Sheet(CXlsmStgLoader& loader, const CElement& element, uint16_t index)
{
    Spreadsheet::Book& book = loader.book;
    const std::u16string name = Xml::Wide(element.AttributeOr(NoNs, "name"));
    const std::u16string id = Xml::Wide(element.AttributeOr(RelNs, "id"));
    const XlsmRelation* relation = loader.FindRelation(id);
    // Without a relation the type matches neither kind below, so no sheet is made and the function
    // returns before relation is used again.
    const std::u16string type = relation ? relation->typeName : u"<unavilable>";
    const uint8_t visibility = SheetVisibility(element);

    // 0 is the mark SheetIndexes leaves when no index was free; it must not reach the factory as a
    // real one.
    if (index == 0) {
        book.GetConsole().WriteLine(u"Sheet '" + name + u"' is not loaded: every sheet index is taken");
        WbLib::NoteLoadLoss(book, u"Sheets left out: every sheet a book can hold is taken", name);
        return;
    }
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    Spreadsheet::SharedPtr<Spreadsheet::Sheet> sheet;
    const std::string narrowType = Xml::Narrow(type);
    if (Xml::EqualsNoCase(narrowType, "worksheet"))
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateDatasheet(&book, index));
    else if (Xml::EqualsNoCase(narrowType, "chartsheet"))
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateChartsheet(&book, index));
    if (!sheet) {
        book.GetConsole().WriteLine(u"Unsupported sheet type: " + type + u" name='" + name + u"'");
        WbLib::NoteLoadLoss(book, u"Sheets of a kind this program does not open, left out", name);
        return;
    }
    const std::string sheetId = element.AttributeOr(NoNs, "sheetId");
    // Compares an optional with a number, so a sheetId that is missing or unreadable differs too
    // and is reported.
    if (Xml::ToInteger(sheetId) != index)
        book.GetConsole().WriteLine(u"Sheet '" + name + u"' has the sheetId '" + Xml::Wide(sheetId) +
                                    u"', which is missing, out of range or taken; it gets the index " +
                                    Xml::Wide(std::to_string(index)));
    // relation is not null here, as a null one could not have produced a sheet. The target is
    // resolved against the part that owns the relationships, giving a package path.
    loader.sheets.push_back({index, ResolveTarget(loader.relationsPart, relation->target)});
    // Named before it is added, so the search for a free name sees just the sheets before it.
    sheet->SetName(XlsxUnusedSheetName(loader, name));
    sheet->SetVisibility(visibility);
    book.GetSheets().Add(sheet.Get());
}

void Load::DefinedNames(CXlsmStgLoader& loader, const CElement& definedNames)
{
    // Room for at least 100 entries; where the list already has more, the call changes nothing.
    loader.deferred.reserve(std::max<size_t>(loader.deferred.capacity(), 100));
    for (const CElement& definedName : definedNames.Children())
        DefinedName(loader, definedName);
}

static bool ContainsRefError(std::u16string_view text)
{
    // Looks for "#REF" in any letter case; setting bit 0x20 turns an ASCII capital into its small
    // letter. It is a plain text scan without parsing, so the same characters inside a quoted
    // string count as well.
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        if (text[i] == u'#' && (text[i + 1] | 0x20) == u'r' && (text[i + 2] | 0x20) == u'e' &&
            (text[i + 3] | 0x20) == u'f')
            return true;
    }
    return false;
}

// Creates one name in its scope and queues its formula text. The order matters: the budget and the
// name check come first, then the scope, then the two rules for doubles, and the object is made
// once it is known to be wanted.
void Load::DefinedName(CXlsmStgLoader& loader, const CElement& element)
{
    Spreadsheet::Book& book = loader.book;
    const std::u16string name = Xml::Wide(element.AttributeOr(NoNs, "name"));
    const std::u16string text = Xml::Wide(element.Text());
    if (name.empty() || text.empty())
        return;
    // Spent before the name is made: a book of millions of names is
    // refused as one of millions of cells is.
    loader.budget.SpendChars(WbLib::LoadKind::Formulas, name.size() + text.size());
    loader.budget.Spend(WbLib::LoadKind::Names, 1);
    // A name that reads as a cell reference would take the reference's place.
    if (const std::u16string problem = Spreadsheet::DefinedNameProblem(name); !problem.empty()) {
        book.GetConsole().WriteLine(problem);
        WbLib::NoteLoadLoss(book, u"Names that cannot be defined, left out", name);
        return;
    }
    // A name whose reference was deleted is kept (a save would otherwise
    // drop it); the console still says so.
    if (ContainsRefError(text))
        book.GetConsole().WriteLine(u"Name '" + name + u"' with invalid reference '" + text + u"'");
    // No readable localSheetId means the whole book; a number within the sheet list means that
    // sheet; a number outside it gives no owner.
    const auto local = Xml::ToInteger(element.AttributeOr(NoNs, "localSheetId"));
    Spreadsheet::Names* owner = !local ? &book.GetNames()
                                : *local >= 0 && *local < book.GetSheets().Count()
                                    ? &book.GetSheets().Item(static_cast<uint32_t>(*local))->GetNames()
                                    : nullptr;
    // The book holds a plain "Print_Area" as the built-in name. Beside the
    // file's own "_xlnm.Print_Area" in the scope (some converters write
    // both), the built-in one is what other readers print by: it takes the
    // plain one's place whichever comes first.
    const bool builtInText = !Spreadsheet::BuiltInNameText(name).empty();
    // True when the file spells out the built-in prefix, in any letter case. substr shortens
    // itself for names shorter than the prefix, which then do not match.
    const bool prefixed = builtInText && ::Utils::EqualsNoCase(std::u16string_view(name).substr(
                                                                 0, Spreadsheet::BuiltInNamePrefix.size()),
                                                             Spreadsheet::BuiltInNamePrefix);
    // Replaces a held name when that one was written plainly and this one has the prefix. In the
    // reverse order the plain name comes second and ends at the duplicate check below, so the
    // prefixed one wins both times.
    if (Spreadsheet::DefinedName* held = owner ? owner->Find(name) : nullptr;
        held && prefixed && loader.plainBuiltInNames.count(held)) {
        book.GetConsole().WriteLine(u"Name '" + held->Name() + u"' is defined twice; the built-in one is used");
        WbLib::NoteLoadLoss(book, u"Names spelled as a built-in name beside it, of which the built-in one is used",
                            name);
        // The pointer leaves the set and the deferred list before the owner removes the name. Left
        // behind, it could match a later name at the same address, or the queue would still set
        // the formula of a name no longer in use.
        loader.plainBuiltInNames.erase(held);
        std::erase_if(loader.deferred, [held](const auto& entry) { return entry.name.Get() == held; });
        owner->Remove(held->Identifier());
    }
    // Of a name defined twice in one scope other readers take the first:
    // so does this one, saying so.
    if (owner && owner->Find(name)) {
        book.GetConsole().WriteLine(u"Name '" + name + u"' is defined twice; the first definition is used");
        WbLib::NoteLoadLoss(book, u"Names defined twice, of which the first is used", name);
        return;
    }
    auto created = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Factory::Current().CreateDefinedName(book.NewNameId()));
    created->SetName(name);
    // Remembers plainly written built-in names, so that a prefixed one further down can replace
    // them.
    if (builtInText && !prefixed)
        loader.plainBuiltInNames.insert(created.Get());
    // The text is queued with a shared pointer, which keeps the name alive even when no owner
    // takes it.
    loader.deferred.push_back({created, text});
    if (owner)
        owner->Add(created);
    // With no such sheet the name belongs nowhere; its formula is still set.
}

void Load::WorkbookView(Spreadsheet::Book& book, const CElement& element)
{
    auto window = Spreadsheet::Factory::Current().CreateWindow(book);
    if (!window)
        return;
    book.GetWindows().Add(window);
    // Without the attribute no active sheet is set here. With one that is unreadable or out of
    // range the first sheet is used, if the book has a sheet.
    if (const auto active = element.Attribute(NoNs, "activeTab")) {
        const auto tab = Xml::ToInteger(*active);
        Spreadsheet::Sheets& sheets = book.GetSheets();
        Spreadsheet::Sheet* sheet =
            tab && *tab >= 0 && *tab < sheets.Count() ? sheets.Item(static_cast<uint32_t>(*tab)) : nullptr;
        if (!sheet)
            sheet = sheets.Item(uint32_t{0});
        if (sheet)
            window->ActiveSheet(sheet);
    }
    // Tabs and scroll bars are shown unless the file says otherwise, hence the default of true.
    window->SetDisplayWorkbookTabs(Xml::ToBool(element.AttributeOr(NoNs, "showSheetTabs"), true));
    window->SetDisplayHorizontalScrollBar(Xml::ToBool(element.AttributeOr(NoNs, "showHorizontalScroll"), true));
    window->SetDisplayVerticalScrollBar(Xml::ToBool(element.AttributeOr(NoNs, "showVerticalScroll"), true));
}

int32_t Load::CalcMode(const CElement& calcPr, int32_t mode, std::string* attribute)
{
    for (const auto& [qualified, value] : calcPr.Attributes()) {
        // The qualified name is compared, so an attribute with a namespace prefix does not count
        // as calcMode.
        if (!Xml::EqualsNoCase(qualified, "calcMode"))
            continue;
        if (attribute)
            *attribute = qualified;
        if (Xml::EqualsNoCase(value, "auto"))
            mode = Spreadsheet::CalculationProperties::Automatic;
        else if (Xml::EqualsNoCase(value, "manual"))
            mode = Spreadsheet::CalculationProperties::Manual;
    }
    return mode;
}

// Goes through the attributes present, so a setting the file does not mention keeps the book's
// value. Names match in any letter case, and of two that differ in case alone the later one stays.
// A refMode of "A1" gives 0, other text 1.
void Load::CalcPr(Spreadsheet::Book& book, const CElement& element)
{
    Spreadsheet::CalculationProperties& calc = book.GetCalculationProperties();
    // The current mode is passed in as the fallback, so a missing or unknown calcMode changes
    // nothing.
    calc.SetCalculation(CalcMode(element, calc.Calculation()));
    for (const auto& [qualified, value] : element.Attributes()) {
        const std::string_view name = qualified;
        // Text that is not a Boolean clears the flag, unlike count, which leaves its field alone
        // when the text does not fit.
        const auto flag = [&, value = std::string_view(value)](uint8_t& field) {
            field = Xml::ToBool(value, false) ? 1 : 0;
        };
        // The range is checked in 64 bits before the cast: -1 or 4294967296 is ignored rather than
        // wrapped.
        const auto count = [&, value = std::string_view(value)](uint32_t& field) {
            if (const auto number = Xml::ToInteger(value); number && *number >= 0 && *number <= 0xFFFFFFFFll)
                field = static_cast<uint32_t>(*number);
        };
        if (Xml::EqualsNoCase(name, "calcCompleted"))
            flag(calc.calcCompleted);
        else if (Xml::EqualsNoCase(name, "calcId"))
            count(calc.calcId);
        else if (Xml::EqualsNoCase(name, "calcOnSave"))
            flag(calc.calcOnSave);
        else if (Xml::EqualsNoCase(name, "concurrentCalc"))
            flag(calc.concurrentCalc);
        else if (Xml::EqualsNoCase(name, "concurrentManualCount"))
            count(calc.concurrentManualCount);
        else if (Xml::EqualsNoCase(name, "forceFullCalc"))
            flag(calc.forceFullCalc);
        else if (Xml::EqualsNoCase(name, "fullCalcOnLoad"))
            flag(calc.fullCalcOnLoad);
        else if (Xml::EqualsNoCase(name, "fullPrecision"))
            flag(calc.fullPrecision);
        else if (Xml::EqualsNoCase(name, "iterate"))
            flag(calc.iterate);
        else if (Xml::EqualsNoCase(name, "iterateCount"))
            count(calc.iterateCount);
        else if (Xml::EqualsNoCase(name, "iterateDelta")) {
            // A delta that does not read as a number keeps the former one.
            if (const auto delta = Xml::ToDouble(value))
                calc.iterateDelta = *delta;
        } else if (Xml::EqualsNoCase(name, "refMode"))
            calc.refMode = Xml::EqualsNoCase(value, "A1") ? 0 : 1;
    }
}

} // namespace Xlsm
