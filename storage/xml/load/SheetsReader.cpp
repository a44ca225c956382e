/*
 * Fills the book's sheets from the Sheets element. Each child gets its own reader, which must find
 * its sheet through the id attribute before anything else is accepted. The sheet found is also put
 * into the shared context, where the nested readers look for the current sheet, and is taken out
 * again when the reader is destroyed. CDatasheet handles what cell sheets have and passes the rest
 * to CSheet. The context's dataFile flag decides whether content is loaded into a sheet of the
 * book or replaces what the sheet already holds.
 */
#include "storage/xml/load/SheetsReader.h"

#include "storage/xml/load/CellLinksReader.h"
#include "storage/xml/load/CellsReader.h"
#include "storage/xml/load/ColumnsRowsReader.h"
#include "storage/xml/load/ConditionalFormatsReader.h"
#include "storage/xml/load/NamesReader.h"
#include "storage/xml/load/PrintSettingsReader.h"
#include "storage/xml/load/ShapesReader.h"
#include "storage/xml/load/SheetPartsReader.h"
#include "storage/xml/load/TablesReader.h"
#include "storage/xml/load/ValidationRulesReader.h"
#include "storage/xml/save/SheetKey.h"

#include "storage/xml/lib/Scramble.h"

#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/OleObject.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/ConditionalFormatItems.h"
#include "model/Table.h"
#include "model/ValidationRules.h"

namespace XmlStorage::Load {

void CSheetsReader::OnChild(Utils::CStringRef name)
{
    // Each reader lives in its own block, so its destructor clears the context's sheet before the
    // next sheet element is read.
    if (name.EqualsNoCase("Datasheet")) {
        CDatasheet reader(m_parser, m_context);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Chartsheet")) {
        CChartsheet reader(m_parser, m_context);
        m_parser.ReadElement(reader);
    }
}

CSheet::~CSheet()
{
    // A reader that found no sheet did not set the context and leaves it alone.
    if (m_sheet)
        m_context.sheet = nullptr;
}

void CSheet::Find(Utils::CStringRef id)
{
    Spreadsheet::Sheet* sheet = m_context.book.GetSheets().Item(id.ToUShort());
    // Attach comes before the two assignments, so a sheet of the wrong kind leaves both m_sheet
    // and the context unset, and the rest of the element is ignored.
    if (!sheet || !Attach(*sheet))
        return;
    m_sheet = sheet;
    m_context.sheet = sheet;
    if (!m_context.dataFile) {
        // A sheet the book itself defines is not one added at run time; it
        // stays hidden unless its element says otherwise.
        sheet->ClearNewObjectMark();
        // 1 is hidden, as in VisibilityFromText. For a data file this step is skipped, and the
        // sheet keeps its visibility unless the attribute changes it.
        sheet->SetVisibility(1);
    } else {
        // A data file carries the whole collection of every sheet it names,
        // written only when not empty: what the sheet held is replaced.
        sheet->GetOleObjects().Clear();
    }
}

void CSheet::OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
{
    // Uses up the first attribute whatever its name is. An id that comes second is not looked up,
    // because the sheet must be known before any other attribute can be applied.
    if (m_first) {
        m_first = false;
        if (name.EqualsNoCase("id"))
            Find(value);
        return;
    }
    if (!m_sheet)
        return;
    if (name.EqualsNoCase("codeName")) {
        // Gathered in the context together with the sheet instead of being set here.
        m_context.codeNames.emplace_back(m_sheet, value.ToWide());
    } else if (name.EqualsNoCase("name")) {
        m_sheet->SetName(value.ToWide());
    } else if (name.EqualsNoCase("visibility")) {
        // Keyed by the name the sheet has now: the writer puts name first.
        const std::string key = Save::SheetKey(*m_sheet);
        const Utils::CStringRef plain =
            XmlLib::Unscramble(value, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
        m_sheet->SetVisibility(VisibilityFromText(plain));
    }
}

void CSheet::OnChild(Utils::CStringRef name)
{
    // m_sheet is the guard for the whole chain: every branch below dereferences it.
    if (!m_sheet)
        return;
    if (name.EqualsNoCase("Names")) {
        CNamesReader reader(m_parser, m_context, m_sheet->GetNames());
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("PageSettings")) {
        ReadPageSettings(m_parser, *m_sheet);
    } else if (name.EqualsNoCase("PageSetup")) {
        ReadPageSetup(m_parser, *m_sheet);
    } else if (name.EqualsNoCase("HeaderFooter")) {
        ReadHeaderFooter(m_parser, *m_sheet);
    } else if (name.EqualsNoCase("Protection")) {
        ReadProtection(m_parser, *m_sheet);
    } else if (name.EqualsNoCase("OleObjects")) {
        ReadOleObjects(m_parser, *m_sheet);
    } else if (name.EqualsNoCase("BgPicture")) {
        ReadBackgroundPicture(m_parser, *m_sheet);
    } else if (name.EqualsNoCase("TabColor")) {
        ReadTabColor(m_parser, *m_sheet);
    } else if (name.EqualsNoCase("Shapes")) {
        // A data file's shapes take the place of the sheet's own of the same
        // id: the book's changed ones, or a run-time sheet's whole list when
        // the same data is opened again.
        ReadShapes(m_parser, m_context, m_sheet->GetShapes(), m_context.dataFile);
    }
}

// Keeps the typed pointer for the cell parts. It is valid whenever m_sheet is set, because Find
// sets m_sheet after this returned true.
bool CDatasheet::Attach(Spreadsheet::Sheet& sheet)
{
    m_datasheet = dynamic_cast<Spreadsheet::Datasheet*>(&sheet);
    return m_datasheet != nullptr;
}

void CDatasheet::OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
{
    // The check of m_sheet also protects the order: a defColWidth standing first falls through to
    // CSheet, which counts it as the first attribute and so binds no sheet.
    if (m_sheet && name.EqualsNoCase("defColWidth"))
        m_datasheet->SetStandardWidth(value.ToInt());
    else if (m_sheet && name.EqualsNoCase("defRowHeight"))
        m_datasheet->SetStandardHeight(value.ToInt());
    else
        CSheet::OnAttribute(name, value);
}

void CDatasheet::OnChild(Utils::CStringRef name)
{
    if (!m_sheet) {
        return;
    } else if (name.EqualsNoCase("Cells")) {
        CCellsReader reader(m_parser, m_context, *m_datasheet);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("SharedFormulas") || name.EqualsNoCase("ArrayFormulas")) {
        // Both elements share one reader, and the last argument tells array formulas from shared
        // ones.
        CRangeFormulasReader reader(m_parser, m_context, *m_datasheet, name.EqualsNoCase("ArrayFormulas"));
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Columns")) {
        ReadColumns(m_parser, *m_datasheet);
    } else if (name.EqualsNoCase("Rows")) {
        ReadRows(m_parser, *m_datasheet);
    } else if (name.EqualsNoCase("MergedCells")) {
        CMergedCellsReader reader(m_parser, *m_datasheet);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Hyperlinks")) {
        CHyperlinksReader reader(m_parser, *m_datasheet);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Comments")) {
        CCommentsReader reader(m_parser, m_context, *m_datasheet);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Tables")) {
        // The old list has to be cleared before reading, since the reader adds to the same sheet.
        if (ReplacesRunTimeLists())
            m_datasheet->GetTables().Clear();
        ReadTables(m_parser, m_context, *m_datasheet);
    } else if (name.EqualsNoCase("Rules")) {
        if (ReplacesRunTimeLists())
            m_datasheet->GetValidationRules().Clear();
        ReadValidationRules(m_parser, m_context, *m_datasheet);
    } else if (name.EqualsNoCase("ConditionalFormatting")) {
        if (ReplacesRunTimeLists())
            m_datasheet->GetConditionalFormats().Clear();
        ReadConditionalFormats(m_parser, m_context, *m_datasheet);
    } else {
        CSheet::OnChild(name);
    }
}

bool CDatasheet::ReplacesRunTimeLists() const
{
    // Both conditions matter. A sheet defined by the book lost its new-object mark in Find, so a
    // data file leaves its tables, rules and formats in place before reading; a run-time sheet
    // still has the mark and is emptied first.
    return m_context.dataFile && m_datasheet->IsNewObject();
}

bool CChartsheet::Attach(Spreadsheet::Sheet& sheet)
{
    m_chartsheet = dynamic_cast<Spreadsheet::Chartsheet*>(&sheet);
    return m_chartsheet != nullptr;
}

std::uint8_t VisibilityFromText(Utils::CStringRef plain)
{
    // Compared exactly, unlike element names: "Visible" with a capital gives 2, and so does a text
    // that did not unscramble to one of the two words.
    if (plain.View() == "visible")
        return 0;
    if (plain.View() == "hidden")
        return 1;
    return 2;
}

} // namespace XmlStorage::Load
