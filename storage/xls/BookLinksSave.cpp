#include "storage/xls/BookLinksSave.h"

#include "foundation/CharCase.h"

#include "foundation/Assert.h"
#include "foundation/Console.h"

#include "model/Book.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/FormulaCompiler.h"
#include "workbook/BookImpl.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/KeptFormulas.h"

#include <algorithm>
#include <map>

namespace Xls::Save {

namespace {

// The column word of a reference corner: relative flags set where the
// reference is not absolute.
std::uint16_t ColumnWord(std::int32_t column, bool columnAbsolute, bool rowAbsolute)
{
    std::uint16_t word = static_cast<std::uint16_t>(column) & Structures::Rgce::ColumnMask;
    if (!columnAbsolute)
        word |= Structures::Rgce::ColumnRelative;
    if (!rowAbsolute)
        word |= Structures::Rgce::RowRelative;
    return word;
}

// The one token of an external name's definition.
Structures::Ext::Ptr DefinitionToken(const _st_ref& reference)
{
    if (reference.IsRefError() || !reference.IsArea()) {
        auto* error = new Structures::Ext::PtgErr;
        error->value = 0x17; // #REF!
        return Structures::Ext::Ptr(error);
    }
    const _st_range& r = reference.range;
    // B$9:B9 stays a range: a single reference would lose one corner's $.
    if (reference.NamesOneCell()) {
        auto* ref = new Structures::Ext::PtgRef3D;
        ref->firstSheet = ref->lastSheet = reference.sheet;
        ref->loc.row = static_cast<std::uint16_t>(r.first.row);
        ref->loc.column =
            ColumnWord(r.first.column, reference.IsFirstColumnAbsolute(), reference.IsFirstRowAbsolute());
        return Structures::Ext::Ptr(ref);
    }
    auto* area = new Structures::Ext::PtgArea3D;
    area->firstSheet = area->lastSheet = reference.sheet;
    area->area.rowFirst = static_cast<std::uint16_t>(r.first.row);
    area->area.rowLast = static_cast<std::uint16_t>(r.last.row);
    area->area.columnFirst =
        ColumnWord(r.first.column, reference.IsFirstColumnAbsolute(), reference.IsFirstRowAbsolute());
    area->area.columnLast = ColumnWord(r.last.column, reference.IsLastColumnAbsolute(), reference.IsLastRowAbsolute());
    return Structures::Ext::Ptr(area);
}

std::uint16_t NameFlags(const Spreadsheet::DefinedName& name)
{
    using Records::CLbl;
    std::uint16_t grbit = 0;
    grbit |= name.hidden ? CLbl::Hidden : 0;
    grbit |= name.function ? CLbl::Function : 0;
    grbit |= name.vbaProcedure ? CLbl::VbaProcedure : 0;
    grbit |= name.macro ? CLbl::Macro : 0;
    grbit |= name.calculatedExpression ? CLbl::CalcExpression : 0;
    grbit |= name.builtIn ? CLbl::BuiltIn : 0;
    grbit |= static_cast<std::uint16_t>((name.functionGroup << CLbl::GroupShift) & CLbl::GroupMask);
    grbit |= name.published ? CLbl::Published : 0;
    grbit |= name.workbookParameter ? CLbl::WorkbookParameter : 0;
    return grbit;
}

} // namespace

void CExtLinkProcessor::Visit(Spreadsheet::ExternalLinks::Source& source)
{
    m_supBook.virtPath = CXlString::FromText(source.path, 255);
}

void CExtLinkProcessor::Visit(Spreadsheet::ExternalLinks::Book& book)
{
    m_supBook.cch = m_supBook.virtPath.count;
    m_supBook.ctab = static_cast<std::uint16_t>(book.sheetNames.size());
    for (const std::u16string& sheet : book.sheetNames)
        m_supBook.rgst.push_back(CXlString::FromText(sheet, 0xFFFF));
    for (const Spreadsheet::SharedPtr<Spreadsheet::ExternalLinks::DocName>& docName : book.names) {
        auto* name = new Records::CExternName;
        name->name = CXlString::FromText(docName->name, 255);
        name->itab = docName->sheetId < 0xFFFF ? static_cast<std::uint16_t>(docName->sheetId + 1) : 0;
        name->token = DefinitionToken(docName->reference);
        externNames.push_back(Records::Ptr(name));
    }
}

void CExtLinkProcessor::Visit(Spreadsheet::ExternalLinks::Addin& addin)
{
    m_supBook.cch = Records::CSupBook::Addin;
    // The format fixes an add-in SupBook's sheet count at 1; readers
    // recognise the add-in SupBook by these four bytes.
    m_supBook.ctab = 1;
    m_supBook.virtPath = {};
    for (const std::u16string& function : addin.names) {
        auto* name = new Records::CExternName;
        name->addin = true;
        name->name = CXlString::FromText(function, 255);
        externNames.push_back(Records::Ptr(name));
    }
}

void AppendExternalReferences(CContext& context, CSubstream& out)
{
    const auto* rrTabId = Records::Cast<Records::CRRTabId>(context.rrTabId.Get());
    const std::size_t sheets = rrTabId ? rrTabId->sheetIds.size() : 0;
    auto* own = new Records::CSupBook;
    own->cch = Records::CSupBook::Self;
    own->ctab = static_cast<std::uint16_t>(sheets);
    Records::Ptr ownHeld(own);
    out.Append(ownHeld);
    context.supBooks.push_back(ownHeld);

    // One SupBook with its external names per link of the book.
    struct LinkRecords {
        Records::Ptr supBook;
        std::vector<Records::Ptr> names;
    };
    std::vector<LinkRecords> written;
    Spreadsheet::ExternalLinks::Links& links = context.book->GetExternalLinks();
    for (unsigned k = 0; k < links.Count(); ++k) {
        auto* supBook = new Records::CSupBook;
        LinkRecords link{Records::Ptr(supBook), {}};
        CExtLinkProcessor processor(*supBook);
        links.Item(k)->Accept(processor);
        link.names = std::move(processor.externNames);
        for (const Records::Ptr& name : link.names)
            supBook->externNames.push_back(Records::Cast<Records::CExternName>(name.Get()));
        context.supBooks.push_back(link.supBook);
        written.push_back(std::move(link));
    }

    // Calls of functions that nothing answers get add-in external names (on
    // the book's add-in SupBook, or one made for them): a PtgNameX without
    // its name would read back as a call of no function.
    const std::vector<std::u16string> unresolved = UnresolvedUserFunctions(context);
    if (!unresolved.empty()) {
        LinkRecords* addin = nullptr;
        for (LinkRecords& link : written)
            if (!addin && Records::Cast<Records::CSupBook>(link.supBook.Get())->cch == Records::CSupBook::Addin)
                addin = &link;
        if (!addin) {
            auto* supBook = new Records::CSupBook;
            supBook->cch = Records::CSupBook::Addin;
            supBook->ctab = 1;
            written.push_back({Records::Ptr(supBook), {}});
            context.supBooks.push_back(written.back().supBook);
            addin = &written.back();
        }
        auto* supBook = Records::Cast<Records::CSupBook>(addin->supBook.Get());
        for (const std::u16string& function : unresolved) {
            auto* name = new Records::CExternName;
            name->addin = true;
            name->name = CXlString::FromText(function, 255);
            addin->names.push_back(Records::Ptr(name));
            supBook->externNames.push_back(name);
        }
    }

    // Entries for the ranges of several sheets that formulas written back
    // as the file had them refer to, after the others.
    std::vector<std::pair<std::pair<std::uint16_t, std::uint16_t>, Structures::XTI>> ranges;
    // Each sheet's place in the new list (the last where it is listed twice).
    std::map<std::uint16_t, std::size_t> places;
    for (std::size_t i = 0; i < sheets; ++i)
        places[rrTabId->sheetIds[i]] = i;
    const auto placeOf = [&](std::uint16_t tab) {
        const auto found = places.find(tab);
        return found == places.end() ? sheets : found->second;
    };
    for (const auto& [firstTab, lastTab] : context.sheetRanges) {
        const std::size_t first = placeOf(firstTab), last = placeOf(lastTab);
        if (first < last && last < sheets)
            ranges.push_back({{firstTab, lastTab},
                              {0, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)}});
    }
    auto* externSheet = new Records::CExternSheet;
    Records::Ptr externSheetHeld(externSheet);
    externSheet->rgXTI.resize(sheets + written.size());
    for (std::size_t i = 0; i < sheets; ++i) {
        const auto tab = static_cast<std::uint16_t>(i);
        externSheet->rgXTI[i] = {0, tab, tab};
        context.xtiBySheet[rrTabId->sheetIds[i]] = tab;
    }
    for (std::size_t k = 0; k < written.size(); ++k) {
        out.Append(written[k].supBook);
        for (const Records::Ptr& name : written[k].names)
            out.Append(name);
        // The SupBook's place in the context's list is its iSupBook.
        const auto index = static_cast<std::uint16_t>(k + 1);
        const std::size_t entry = sheets + k;
        externSheet->rgXTI[entry] = {index, 0xFFFE, 0xFFFE};
        context.xtiBySupBook[index] = static_cast<std::uint16_t>(entry);
    }
    // A book of more links than the table holds cannot be written; a count
    // that wrapped would leave a table no reader can follow.
    if (externSheet->rgXTI.size() > MaxSheetTableEntries)
        throw CAssertException(u"The book refers to more sheets and other workbooks than this format can hold.");
    // One entry for each sheet of each other workbook, whether a formula
    // names it or not: the cells' formulas are compiled after the table is
    // written, and a reference without its entry would be saved as #REF!.
    // The table's count is 16 bits: the ranges and the whole book's entry,
    // still to come, keep their room; past it the table takes no more, and
    // what would need another entry is written as #REF!.
    const std::size_t reserved = ranges.size() + context.linkSheetRanges.size() + 1;
    const std::size_t room = reserved < MaxSheetTableEntries ? MaxSheetTableEntries - reserved : 0;
    const auto full = [&] { return externSheet->rgXTI.size() >= MaxSheetTableEntries - 1; };
    for (std::size_t k = 0; k < written.size(); ++k) {
        const auto* supBook = Records::Cast<Records::CSupBook>(written[k].supBook.Get());
        if (!supBook->HasSheetNames())
            continue;
        const auto index = static_cast<std::uint16_t>(k + 1);
        for (std::size_t i = 0; i < supBook->rgst.size() && externSheet->rgXTI.size() < room; ++i) {
            const auto itab = static_cast<std::uint16_t>(i);
            context.xtiByExternalSheet[{index, itab}] = static_cast<std::uint16_t>(externSheet->rgXTI.size());
            externSheet->rgXTI.push_back({index, itab, itab});
        }
    }
    // Ranges of several sheets of a linked workbook that formulas written
    // back as the file had them name.
    for (const auto& range : context.linkSheetRanges) {
        const auto& [index, first, last] = range;
        const auto* supBook = index >= 1 && index <= written.size()
                                  ? Records::Cast<Records::CSupBook>(written[index - 1u].supBook.Get())
                                  : nullptr;
        // Written as the file had it, reversed or not.
        if (!supBook || !supBook->HasSheetNames() || std::max(first, last) >= supBook->rgst.size() || full())
            continue;
        context.xtiByLinkSheetRange[range] = static_cast<std::uint16_t>(externSheet->rgXTI.size());
        externSheet->rgXTI.push_back({index, first, last});
    }
    for (const auto& [tabs, xti] : ranges) {
        if (full())
            break;
        context.xtiBySheetRange[tabs] = static_cast<std::uint16_t>(externSheet->rgXTI.size());
        externSheet->rgXTI.push_back(xti);
    }
    out.Append(externSheetHeld);
    context.externSheet = externSheetHeld;
    context.externSheetTable = externSheet;
    if (context.keptBookEntry)
        OwnBookEntry(context);
}

std::uint16_t OwnBookEntry(CContext& context)
{
    if (context.xtiOfBook == 0xFFFF && context.externSheetTable &&
        context.externSheetTable->rgXTI.size() < MaxSheetTableEntries) {
        auto& table = context.externSheetTable->rgXTI;
        context.xtiOfBook = static_cast<std::uint16_t>(table.size());
        table.push_back({0, 0xFFFE, 0xFFFE});
    }
    return context.xtiOfBook;
}

void AppendNames(CContext& context, CSubstream& out)
{
    Spreadsheet::Book& book = *context.book;
    const auto* rrTabId = Records::Cast<Records::CRRTabId>(context.rrTabId.Get());
    // By identifier: the book's names, then each sheet's in tab order; a
    // later name with an identifier already taken replaces the earlier one.
    struct Entry {
        const Spreadsheet::DefinedName* name;
        std::uint16_t itab;
    };
    std::map<std::uint16_t, Entry> names;
    for (const auto& [id, name] : book.GetNames().Items())
        names[id] = {name.Get(), 0};
    // Each sheet's place in the new sheet list (counted from 1; the last
    // place where an identifier is listed twice), made once.
    std::map<std::uint16_t, std::uint16_t> itabs;
    if (rrTabId)
        for (std::size_t t = 0; t < rrTabId->sheetIds.size(); ++t)
            itabs[rrTabId->sheetIds[t]] = static_cast<std::uint16_t>(t + 1);
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        const Spreadsheet::Sheet* sheet = sheets.Item(i);
        const auto found = itabs.find(sheet->SheetIndex());
        const std::uint16_t itab = found == itabs.end() ? 0 : found->second;
        if (itab == 0)
            continue; // a sheet the new sheet list does not hold
        for (const auto& [id, name] : sheet->GetNames().Items())
            names[id] = {name.Get(), itab};
    }
    const auto* bookImpl = static_cast<const WbLib::CBookImpl*>(book.Cast(WbLib::CBookImpl::TypeId()));
    // A built-in name without a formula (a print area cleared) is no print
    // area, filter or title: other programs would take its empty record for
    // one. It is left out, and the positions count the names written.
    std::erase_if(names, [&](const auto& held) {
        const Spreadsheet::DefinedName& name = *held.second.name;
        return name.builtIn && name.UnreadFormula().empty() &&
               (!bookImpl || bookImpl->NameFileText(name).size() < 2);
    });
    // Every name is written, a built-in name the file held twice in one
    // scope too (a print area to another workbook beside the sheet's own,
    // as books whose sheets were copied between workbooks carry them):
    // other readers read each record, and a plain name spelled as a
    // built-in one beside it was never made.
    std::uint16_t position = 0;
    for (const auto& held : names)
        context.lblByName[held.first] = ++position;
    for (const auto& [id, entry] : names) {
        const Spreadsheet::DefinedName& name = *entry.name;
        // Held at once: a formula that cannot be written throws below.
        auto* lbl = new Records::CLbl;
        const Records::Ptr held(lbl);
        lbl->grbit = NameFlags(name);
        lbl->itab = entry.itab;
        const int code = name.builtIn ? Records::BuiltInNameCode(name.Name()) : -1;
        if (code >= 0)
            lbl->name = CXlString::FromText(std::u16string(1, static_cast<char16_t>(code)), 1);
        else
            lbl->name = CXlString::FromText(name.Name(), 255);
        lbl->cch = static_cast<std::uint8_t>(lbl->name.count);
        if (name.FormulaIndex() == Spreadsheet::DefinedName::NoFormula && !name.UnreadFormula().empty()) {
            // A name the book kept uncomputed goes back with the file's
            // tokens; written from its text it would name the first sheet
            // alone.
            CKeptFormulas::CNameTokens tokens;
            if (context.keptFormulas && context.keptFormulas->RewrittenName(id, context, tokens)) {
                lbl->truncated = true; // the formula's bytes, written as they are
                lbl->cce = tokens.tokenBytes;
                lbl->rest = std::move(tokens.bytes);
            } else {
                book.GetConsole().WriteLine(u"The formula of the name '" + name.Name() +
                                            u"' could not be kept and is saved without it: =" +
                                            name.UnreadFormula());
            }
        } else if (bookImpl) {
            const _st_origin origin(_st_origin::NoSheet, _st_point::None, id);
            try {
                CompileFormula(bookImpl->NameFileText(name), context, origin, lbl->formula, false, true);
            } catch (const CAssertException& failed) {
                // One name the format cannot hold (a range past column IV)
                // must not cost the book its save: it goes without its
                // formula, as a name whose formula could not be kept does.
                lbl->formula = {};
                book.GetConsole().WriteLine(u"The formula of the name '" + name.Name() +
                                            u"' cannot be written in this format and is saved without it: " +
                                            failed.Message());
            }
        }
        out.Append(held);
    }
}

} // namespace Xls::Save
