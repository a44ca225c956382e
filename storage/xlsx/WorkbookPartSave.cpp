#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartPaths.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/WorksheetPart.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorkbookPart.h"

#include "workbook/BookImpl.h"

#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Names.h"
#include "model/Sheets.h"

#include <algorithm>

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;
using XmlLib::Parser::NodePtr;

namespace {

// The workbook part with its document; throws the save's message when the
// package has none, or a part that does not parse.
CDataFile& XlsxWorkbookPart(CRoot& root, const std::u16string& path)
{
    CDataFile* part = AsDataFile(Utils::FindItem(root, path));
    if (!part)
        throw Spreadsheet::Exception(u"File not found: workbook.xml");
    if (!part->Document())
        throw Spreadsheet::Exception(u"'" + path + u"' is not well-formed XML: " + Xml::Wide(part->Failure()));
    return *part;
}

// The children of `workbook` that follow `definedNames` in the schema's
// sequence; a new `definedNames` goes before the first of them.
constexpr std::string_view kAfterDefinedNames[] = {
    "calcPr",       "oleSize",       "customWorkbookViews", "pivotCaches",       "smartTagPr",
    "smartTagTypes", "webPublishing", "fileRecoveryPr",      "webPublishObjects", "extLst"};

NodePtr XlsxCreateDefinedNames(const CElement& workbook)
{
    const std::string prefix(workbook.Prefix());
    const std::string name = prefix.empty() ? "definedNames" : prefix + ":definedNames";
    NodePtr workbookNode = Xml::NodeOf(workbook);
    for (const CElement& child : workbook.Children()) {
        for (std::string_view later : kAfterDefinedNames)
            if (child.Is(MainNs, later))
                return workbookNode->InsertChild(name, Xml::NodeOf(child));
    }
    return workbookNode->AppendChild(name);
}

void XlsxWriteName(Spreadsheet::Book& book, const NodePtr& definedNames, const std::string& elementName,
                   const Spreadsheet::DefinedName& name, int64_t localSheet)
{
    const auto* impl = static_cast<const WbLib::CBookImpl*>(book.Cast(WbLib::CBookImpl::TypeId()));
    std::u16string formula = impl ? impl->NameFileText(name) : book.NameFormulaText(name);
    if (formula.empty() && !name.unreadFormula.empty())
        formula = u"=" + name.unreadFormula;
    if (formula.size() < 2)
        return;
    NodePtr element = definedNames->AppendChild(elementName);
    element->SetAttributeText("name", name.Name());
    if (localSheet >= 0)
        element->SetAttributeText("localSheetId", Xml::Wide(std::to_string(localSheet)));
    element->SetValue(_st_variant(formula.substr(1)));
    element->Commit();
}

} // namespace

void Save::DefinedNames(CRoot& root, Spreadsheet::Book& book)
{
    CDataFile& part = XlsxWorkbookPart(root, WorkbookPath(root));
    const Xml::CPart parsed(part.Document());
    const CElement workbook = parsed.Root(MainNs, "workbook");
    if (!workbook)
        return;
    const CElement existing = workbook.Child(MainNs, "definedNames");
    NodePtr definedNames = existing ? Xml::NodeOf(existing) : XlsxCreateDefinedNames(workbook);
    if (!definedNames)
        return;
    definedNames->RemoveChildren();
    const std::string prefix(workbook.Prefix());
    const std::string elementName = prefix.empty() ? "definedName" : prefix + ":definedName";
    for (const auto& [id, name] : book.GetNames().Items())
        XlsxWriteName(book, definedNames, elementName, *name, -1);
    // A sheet's names go to its place in the saved sheet list, which keeps
    // the file's order and the sheets the book no longer has: its place in
    // the book's tabs would put a print area on another sheet once a sheet
    // before it was deleted. A sheet the list lacks is not saved, nor are
    // its names.
    const std::vector<uint16_t> listed = SheetIndexes(workbook.Child(MainNs, "sheets").Children(MainNs, "sheet"));
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (uint32_t position = 0; position < sheets.Count(); ++position) {
        const Spreadsheet::Sheet& sheet = *sheets.Item(position);
        const auto place = std::find(listed.begin(), listed.end(), sheet.SheetIndex());
        if (place == listed.end())
            continue;
        for (const auto& [id, name] : sheet.GetNames().Items())
            XlsxWriteName(book, definedNames, elementName, *name, place - listed.begin());
    }
    if (definedNames->ChildCount() == 0) {
        NodePtr parent = definedNames->Parent();
        parent->RemoveChild(definedNames);
    }
    part.Document()->Text();  // commits every edit
}

void Save::CalcMode(CRoot& root, Spreadsheet::Book& book)
{
    CDataFile& part = XlsxWorkbookPart(root, WorkbookPath(root));
    {
        const Xml::CPart parsed(part.Document());
        const CElement workbook = parsed.Root(MainNs, "workbook");
        if (!workbook)
            return;
        const int32_t mode = book.GetCalculationProperties().Calculation();
        // The load reads every calcPr in turn, from a new book's mode; the
        // last one decides, and takes the change.
        const std::vector<CElement> calcPrs = workbook.Children(MainNs, "calcPr");
        int32_t source = Spreadsheet::CalculationProperties::Automatic;
        std::string attribute = "calcMode";
        for (const CElement& each : calcPrs)
            source = Load::CalcMode(each, source, &attribute);
        if (source == mode)
            return;
        const CElement calcPr = calcPrs.empty() ? CElement() : calcPrs.back();
        NodePtr node = Xml::NodeOf(calcPr);
        if (!node) {
            // calcPr is the first of the elements that follow definedNames.
            const std::string prefix(workbook.Prefix());
            const std::string name = prefix.empty() ? "calcPr" : prefix + ":calcPr";
            CElement before;
            for (const CElement& child : workbook.Children())
                for (std::string_view later : kAfterDefinedNames)
                    if (!before && child.Is(MainNs, later))
                        before = child;
            node = before ? Xml::NodeOf(workbook)->InsertChild(name, Xml::NodeOf(before))
                          : Xml::NodeOf(workbook)->AppendChild(name);
        }
        node->SetAttributeText(attribute, mode == Spreadsheet::CalculationProperties::Manual ? u"manual" : u"auto");
        node->Commit();
    }
    part.Document()->Text();
}

namespace {

// Each sheet part the workbook's sheets name, with its relationship's type
// name ("worksheet", "chartsheet", ...) and the index the book's sheet of
// that place has (0 for none).
template <class Visit>
void XlsxEachSheetPart(CRoot& root, Visit&& visit)
{
    const std::u16string path = Save::WorkbookPath(root);
    CDataFile& part = XlsxWorkbookPart(root, path);
    CRelationsFile* relations = part.Relations();
    if (!relations)
        return;
    const Xml::CPart parsed(part.Document());
    const std::vector<CElement> sheets =
        parsed.Root(MainNs, "workbook").Child(MainNs, "sheets").Children(MainNs, "sheet");
    const std::vector<uint16_t> indexes = SheetIndexes(sheets);
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::u16string id = Xml::Wide(sheets[i].AttributeOr(Xml::RelNs, "id"));
        const auto found = relations->Map().find(id);
        if (id.empty() || found == relations->Map().end())
            continue;
        const std::u16string& type = found->second.type;
        const std::string kind = Xml::Narrow(type.substr(type.rfind(u'/') + 1));
        if (CDataFile* sheetPart = AsDataFile(Utils::FindItem(root, ResolveTarget(path, found->second.target))))
            visit(*sheetPart, kind, indexes[i]);
    }
}

// Each part of cells the workbook's sheets name, with the book's sheet of
// that place: worksheets (null when the book no longer has the sheet) and
// macro sheets, which the book does not hold (always null). Every part
// whose string cells index the shared table is so visited, since a save
// rewrites the table.
template <class Visit>
void XlsxEachWorksheetPart(CRoot& root, Spreadsheet::Book& book, Visit&& visit)
{
    XlsxEachSheetPart(root, [&](CDataFile& sheetPart, const std::string& kind, uint16_t index) {
        const bool worksheet = Xml::EqualsNoCase(kind, "worksheet");
        if (!worksheet && !Xml::EqualsNoCase(kind, "xlMacrosheet") && !Xml::EqualsNoCase(kind, "xlIntlMacrosheet"))
            return;
        auto* sheet = !worksheet || index == 0 ? nullptr
                                               : dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index));
        visit(sheetPart, sheet);
    });
}

} // namespace

bool Save::LeavesWorksheets(CRoot& root, Spreadsheet::Book& book)
{
    bool leaves = false;
    XlsxEachWorksheetPart(root, book, [&](CDataFile&, Spreadsheet::Datasheet* sheet) { leaves = leaves || !sheet; });
    return leaves;
}

void Save::Sheets(CRoot& root, const SpreadsheetExtractors::CSharedStrings& strings, Spreadsheet::Book& book,
                  const std::vector<std::u16string>* sourceStrings)
{
    // Sheets renamed since the open go by their names now, as the cells'
    // formulas and the copied texts name them; sheets hidden or shown since
    // take their visibility now. An element whose name and state read as
    // the sheet's are left as the source wrote them.
    {
        CDataFile& part = XlsxWorkbookPart(root, WorkbookPath(root));
        const Xml::CPart parsed(part.Document());
        const std::vector<CElement> sheets =
            parsed.Root(MainNs, "workbook").Child(MainNs, "sheets").Children(MainNs, "sheet");
        const std::vector<uint16_t> indexes = SheetIndexes(sheets);
        // The package has a part only for the sheets it was loaded with: a
        // sheet added since would be left out of the file, so the save is
        // refused before anything is written.
        for (uint32_t k = 0; k < book.GetSheets().Count(); ++k) {
            const Spreadsheet::Sheet* sheet = book.GetSheets().Item(k);
            if (sheet && std::find(indexes.begin(), indexes.end(), sheet->SheetIndex()) == indexes.end())
                throw Spreadsheet::Exception(u"The sheet '" + sheet->Name() +
                                             u"' was added after the file was opened; this file format cannot save it.");
        }
        bool changed = false;
        for (size_t i = 0; i < sheets.size(); ++i) {
            const Spreadsheet::Sheet* sheet = indexes[i] == 0 ? nullptr : book.GetSheets().Item(indexes[i]);
            if (!sheet)
                continue;
            const bool renamed = Xml::Wide(sheets[i].AttributeOr(NoNs, "name")) != sheet->Name();
            // Any visibility but shown and very hidden hides the sheet.
            const uint8_t visibility = sheet->Visibility() == 0 || sheet->Visibility() == 2 ? sheet->Visibility() : 1;
            const bool shown = Load::SheetVisibility(sheets[i]) != visibility;
            if (!renamed && !shown)
                continue;
            NodePtr node = Xml::NodeOf(sheets[i]);
            if (renamed)
                node->SetAttributeText("name", sheet->Name());
            if (shown)
                node->SetAttributeText("state", visibility == 2   ? u"veryHidden"
                                                : visibility == 1 ? u"hidden"
                                                                  : u"visible");
            node->Commit();
            changed = true;
        }
        if (changed)
            part.Document()->Text();
    }
    MoveSourceChartFormulas(root, book);
    MoveSourcePivotSources(root, book);
    XlsxEachWorksheetPart(root, book, [&](CDataFile& sheetPart, Spreadsheet::Datasheet* sheet) {
        if (sheet)
            Worksheet(sheetPart, strings, *sheet, MoveSourceSheetParts(root, sheetPart, *sheet));
        else if (sourceStrings)
            LeftWorksheet(sheetPart, *sourceStrings);
    });
    XlsxEachSheetPart(root, [&](CDataFile& sheetPart, const std::string& kind, uint16_t index) {
        if (!Xml::EqualsNoCase(kind, "chartsheet") || index == 0)
            return;
        if (const auto* sheet = dynamic_cast<const Spreadsheet::Chartsheet*>(book.GetSheets().Item(index)))
            Chartsheet(sheetPart, *sheet);
    });
}

} // namespace Xlsm
