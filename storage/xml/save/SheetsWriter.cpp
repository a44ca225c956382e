/*
 * Writes the sheets of a book in position order, as Datasheet or Chartsheet elements.
 * CSheets::WriteChildren picks the sheets to save and sends them through a visitor, which builds
 * the writer for the sheet's kind and calls Write() on it. The shared base settles once, at
 * construction, whether the sheet is written full, and the worksheet writer calls the base first
 * for attributes and children and then adds its own. A data file leaves out a sheet that is
 * neither modified nor added at run time.
 */
#include "storage/xml/save/BookWriter.h"
#include "storage/xml/save/CellLinksWriter.h"
#include "storage/xml/save/CellsWriter.h"
#include "storage/xml/save/ColumnsRowsWriter.h"
#include "storage/xml/save/PrintSettingsWriter.h"
#include "storage/xml/save/SheetKey.h"
#include "storage/xml/save/SheetRulesWriters.h"
#include "storage/xml/save/ShapesWriter.h"

#include "storage/xml/lib/Scramble.h"

#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/ConditionalFormatItems.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/ValidationRules.h"
#include "model/vba/Module.h"

#include <cstring>

namespace XmlStorage::Save::Impl {

namespace sheets_writer_detail {

// A value above 2 gives an empty text and not null, because the caller takes strlen of the result.
const char* VisibilityText(std::uint8_t visibility)
{
    switch (visibility) {
    case 0: return "visible";
    case 1: return "hidden";
    case 2: return "veryHidden";
    default: return "";
    }
}

} // namespace sheets_writer_detail

// The attributes and children both sheet kinds have. A sheet is written
// full in a book, and in a data file only when it was added at run time;
// otherwise only what the user can have changed.
class CSheet : public CElement {
public:
    // For a book the first half of the test is already true, so IsAddedSheet is asked only when a
    // data file is saved. The flag stays fixed for the life of this writer.
    CSheet(Writer& writer, CContext& context, Spreadsheet::Sheet& sheet)
        : CElement(writer, context), m_sheet(sheet), m_full(!context.dataFile || IsAddedSheet(sheet))
    {
    }
    void WriteAttributes() override
    {
        // The id goes out in both forms, as it is what ties a partial sheet in a data file to its
        // sheet. A worksheet's default sizes still follow after the early return below.
        m_parser.WriteAttribute("id", m_sheet.SheetIndex());
        if (!m_full)
            return;
        // The name the sheet's module has: a sheet without a code name whose
        // tab name another module holds keeps a module name of its own.
        const Spreadsheet::Vba::ObjectModule* module = m_sheet.Module();
        // The module's own name wins, then the sheet's code name, then the tab name. With no
        // module and an empty code name, a tab called "Costs" is written with codeName "Costs".
        const std::u16string& codeName = module && !module->Name().empty() ? module->Name()
                                         : m_sheet.CodeName().empty()     ? m_sheet.Name()
                                                                          : m_sheet.CodeName();
        m_parser.WriteAttribute("codeName", codeName);
        m_parser.WriteAttribute("name", m_sheet.Name());
        const char* plain = sheets_writer_detail::VisibilityText(m_sheet.Visibility());
        // The visibility word goes through Scramble with a key made from this sheet. The key is
        // held in a local because the call takes a pointer into it, and the word's length is
        // passed without its closing zero.
        const std::string key = SheetKey(m_sheet);
        m_parser.WriteAttribute("visibility", XmlLib::Scramble(reinterpret_cast<const std::uint8_t*>(plain),
                                                               std::strlen(plain),
                                                               reinterpret_cast<const std::uint8_t*>(key.data()),
                                                               key.size()));
    }
    void WriteChildren() override
    {
        // The test is on the kind of file and not on m_full: even a sheet added at run time,
        // otherwise written full, goes into a data file without these parts.
        if (!m_context.dataFile) {
            WriteBackgroundPicture(m_parser, m_sheet);
            if (m_sheet.GetNames().Count() != 0)
                CNames(m_parser, m_context, m_sheet.GetNames()).Write();
            WritePageSettings(m_parser, m_sheet);
            WritePageSetup(m_parser, m_sheet);
            WriteHeaderFooter(m_parser, m_sheet);
            WriteProtection(m_parser, m_sheet);
        }
        // The last argument is true for a partial sheet, so WriteShapes is called in both forms
        // and is told which one it is writing.
        WriteShapes(m_parser, m_context, m_sheet.GetShapes(), !m_full);
        WriteOleObjects(m_parser, m_sheet);
        WriteTabColor(m_parser, m_sheet);
    }

protected:
    Spreadsheet::Sheet& m_sheet;
    bool m_full;
};

class CDatasheet : public CSheet {
public:
    CDatasheet(Writer& writer, CContext& context, Spreadsheet::Datasheet& sheet)
        : CSheet(writer, context, sheet), m_datasheet(sheet)
    {
    }
    const char* ElementName() const override { return "Datasheet"; }
    // A size of 0 is left out, so a missing attribute stands for a size that was not set. Both are
    // written for a partial sheet too.
    void WriteAttributes() override
    {
        CSheet::WriteAttributes();
        if (m_datasheet.StandardWidth() != 0)
            m_parser.WriteAttribute("defColWidth", m_datasheet.StandardWidth());
        if (m_datasheet.StandardHeight() != 0)
            m_parser.WriteAttribute("defRowHeight", m_datasheet.StandardHeight());
    }
    // Cells are the only worksheet part a partial sheet adds to the shared children. The rest
    // needs m_full, and the parts with a count or empty test are skipped when they hold nothing,
    // so no empty element is left behind.
    void WriteChildren() override
    {
        CSheet::WriteChildren();
        if (m_full) {
            WriteColumns(m_parser, m_datasheet);
            WriteRows(m_parser, m_datasheet);
        }
        if (m_full && m_datasheet.GetSharedFormulas().Count() != 0)
            WriteSharedFormulas(m_parser, m_context, m_datasheet);
        // WriteCells gets the flag itself, since it runs for full and partial sheets alike.
        WriteCells(m_parser, m_context, m_datasheet, m_full);
        if (m_full && m_datasheet.GetArrayFormulas().Count() != 0)
            WriteArrayFormulas(m_parser, m_context, m_datasheet);
        if (m_full && !m_datasheet.MergedRanges().empty())
            WriteMergedCells(m_parser, m_datasheet);
        if (m_full)
            WriteComments(m_parser, m_context, m_datasheet);
        if (m_full && !m_datasheet.GetTables().Empty())
            WriteTables(m_parser, m_context, m_datasheet);
        if (m_full && !m_datasheet.GetValidationRules().Empty())
            WriteValidationRules(m_parser, m_context, m_datasheet);
        if (m_full && !m_datasheet.GetConditionalFormats().Empty())
            WriteConditionalFormats(m_parser, m_context, m_datasheet);
        if (m_full)
            WriteHyperlinks(m_parser, m_datasheet);
    }

private:
    Spreadsheet::Datasheet& m_datasheet;
};

// Adds only the element name; attributes and children are those of the base.
class CChartsheet : public CSheet {
public:
    CChartsheet(Writer& writer, CContext& context, Spreadsheet::Chartsheet& sheet) : CSheet(writer, context, sheet) {}
    const char* ElementName() const override { return "Chartsheet"; }
};

namespace Visitors {

// Picks the writer by the sheet's kind; a sheet of another kind is not
// written.
class CSheet : public Spreadsheet::Visitors::Sheet {
public:
    CSheet(Writer& writer, CContext& context) : m_writer(writer), m_context(context) {}
    // The writer is a temporary that lives for this one sheet; it keeps references, so it must not
    // outlast the call.
    void Visit(Spreadsheet::Datasheet& sheet) override { CDatasheet(m_writer, m_context, sheet).Write(); }
    void Visit(Spreadsheet::Chartsheet& sheet) override { CChartsheet(m_writer, m_context, sheet).Write(); }

private:
    Writer& m_writer;
    CContext& m_context;
};

} // namespace Visitors

void CSheets::WriteChildren()
{
    const Spreadsheet::Sheets& sheets = m_context.book.GetSheets();
    Visitors::CSheet visitor(m_parser, m_context);
    for (uint32_t position = 0; position < sheets.Count(); ++position) {
        Spreadsheet::Sheet* sheet = sheets.Item(position);
        // With sheet A unchanged, B modified and C added at run time, a data file skips A, writes
        // B in part and C in full. The added test is needed because C may not count as modified.
        if (m_context.dataFile && !sheet->Modified() && !IsAddedSheet(*sheet))
            continue;
        sheet->Accept(visitor);
    }
}

} // namespace XmlStorage::Save::Impl
