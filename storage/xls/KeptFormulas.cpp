#include "storage/xls/KeptFormulas.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/CellTableSave.h"
#include "storage/xls/FormulaBytes.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/LinkRecords.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheets.h"

#include <algorithm>
#include <cstring>

namespace Xls::Save {

namespace {

// A Formula record's body: the cell (6 bytes), the cached value (8), grbit
// (2), chn (4), then cce and the tokens.
constexpr std::size_t TokensAt = 22;
constexpr std::uint16_t SharedFlag = 0x0008;

std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void PutU16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t U32(const std::uint8_t* p)
{
    return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}

void PutU32(std::uint8_t* p, std::uint32_t value)
{
    PutU16(p, static_cast<std::uint16_t>(value));
    PutU16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

// A token's first byte in its reference-class form (0x3A for 0x5A and 0x7A).
std::uint8_t BaseOf(std::uint8_t ptg)
{
    return ptg >= 0x20 ? static_cast<std::uint8_t>((ptg & 0x1F) | 0x20) : ptg;
}

} // namespace

void CKeptFormulas::WantUnreadCells(Spreadsheet::Book& book)
{
    m_book = &book;
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!sheet)
            continue;
        const auto tabId = static_cast<std::uint16_t>(sheet->SheetIndex());
        ForEachUsedCell(*sheet, [&](const Spreadsheet::Cell& cell) {
            if (cell.HasExtra() && !cell.UnreadFormula().empty() && cell.RowIndex() <= 0xFFFF &&
                cell.ColumnIndex() <= 0xFF)
                m_wanted.insert(Key(tabId, static_cast<std::uint16_t>(cell.RowIndex()),
                                    static_cast<std::uint16_t>(cell.ColumnIndex())));
        });
    }
}

void CKeptFormulas::SetSheet(std::uint16_t tabId)
{
    m_tabId = tabId;
    m_sheet = nullptr;
    if (!m_book)
        return;
    m_sheet = dynamic_cast<const Spreadsheet::Datasheet*>(m_book->GetSheets().Item(tabId));
}

bool CKeptFormulas::HoldsUnreadable(const Spreadsheet::Datasheet& sheet, const std::uint8_t* body,
                                    std::uint16_t size) const
{
    Load::Formulas::CFormulaBytes formula;
    if (Load::Formulas::ScanWithCce(body + TokensAt - 2, body + size, formula) && !formula.cut)
        return false;
    const Spreadsheet::Cell* cell = sheet.FindCell(U16(body), U16(body + 2));
    if (!cell || cell->HasFormula() || !cell->UnreadFormula().empty())
        return false;
    // The value the load gave the cell, not one entered since.
    std::uint8_t value[8];
    CachedValue(cell->Value(), value);
    const std::uint8_t* file = body + 6;
    const bool special = file[6] == 0xFF && file[7] == 0xFF;
    if (!special || value[6] != 0xFF || value[7] != 0xFF)
        return std::memcmp(value, file, 8) == 0;
    const std::uint8_t kind = file[0] == 1 || file[0] == 2 ? file[0] : 0;
    const std::uint8_t ours = value[0] == 1 || value[0] == 2 ? value[0] : 0;
    return kind == ours && (kind == 0 || value[2] == file[2]);
}

void CKeptFormulas::Passed(const std::uint8_t* body, std::uint16_t size)
{
    if (size <= TokensAt)
        return;
    const std::uint64_t key = Key(m_tabId, U16(body), U16(body + 2));
    if (m_wanted.count(key) || (m_sheet && HoldsUnreadable(*m_sheet, body, size))) {
        m_kept[key].assign(body, body + size);
        m_keepsUnreadable = m_keepsUnreadable || !m_wanted.count(key);
    }
}

void CKeptFormulas::ReadOldLinks(const CSubstream& globals)
{
    m_oldTabs = Load::SheetTabIds(globals);
    std::vector<const Records::CSupBook*> supBooks;
    const Records::CExternSheet* externSheet = nullptr;
    COldNameIndex names;
    for (const Records::Ptr& record : globals.All()) {
        if (const auto* lbl = Records::Cast<Records::CLbl>(record.Get()))
            KeepOldName(*lbl, names);
        else if (const auto* supBook = Records::Cast<Records::CSupBook>(record.Get()))
            supBooks.push_back(supBook);
        else if (const auto* table = Records::Cast<Records::CExternSheet>(record.Get()); table && !externSheet)
            externSheet = table;
    }
    if (!externSheet)
        return;
    // The link the open made of each SupBook: the add-in SupBooks and those
    // with a path make one each, in order; the book's link at that place
    // must be the same workbook.
    std::vector<int> links(supBooks.size(), -1), addins(supBooks.size(), -1);
    int made = 0;
    for (std::size_t s = 0; s < supBooks.size(); ++s) {
        if (!supBooks[s]->IsAddin() && !supBooks[s]->HasPath())
            continue;
        const int link = made++;
        const auto* bookLinks = m_book ? &m_book->GetExternalLinks() : nullptr;
        const auto* held = bookLinks && static_cast<unsigned>(link) < bookLinks->Count()
                               ? bookLinks->Item(static_cast<unsigned>(link)).Get()
                               : nullptr;
        if (supBooks[s]->HasPath() && held && held->path == supBooks[s]->virtPath.Text())
            links[s] = link;
        // An add-in link keeps its functions in the file's order, those
        // the save adds after them.
        else if (supBooks[s]->IsAddin() && dynamic_cast<const Spreadsheet::ExternalLinks::Addin*>(held))
            addins[s] = link;
    }
    for (const Structures::XTI& xti : externSheet->rgXTI) {
        COldEntry entry;
        entry.firstItab = xti.itabFirst;
        entry.lastItab = xti.itabLast;
        const bool own = xti.iSupBook < supBooks.size() && supBooks[xti.iSupBook]->IsSelf();
        // The open's reading of the entry: a reversed one names its sheets
        // in order.
        const Structures::COwnSheets sheets = Structures::OwnSheetsOf(xti, m_oldTabs.size());
        if (own && sheets.kind == Structures::COwnSheets::Sheets) {
            entry.ownSheets = true;
            entry.firstItab = sheets.first;
            entry.lastItab = sheets.last;
        } else if (own && sheets.kind == Structures::COwnSheets::AnySheet) {
            entry.ownBook = true;
        } else if (!own && xti.iSupBook < supBooks.size()) {
            entry.link = links[xti.iSupBook];
            entry.addin = addins[xti.iSupBook];
        }
        m_oldEntries.push_back(entry);
    }
}

void CKeptFormulas::AddSheetRanges(const std::uint8_t* p, const std::uint8_t* end,
                                   std::set<std::pair<std::uint16_t, std::uint16_t>>& ranges,
                                   std::set<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>>* linkRanges,
                                   bool* bookEntry) const
{
    while (p < end) {
        const std::int32_t size = Load::Formulas::TokenSize(p, end);
        if (size <= 0)
            break;
        const std::uint8_t base = BaseOf(*p);
        const std::uint16_t ixti = base >= 0x3A && base <= 0x3D ? U16(p + 1) : 0xFFFF;
        if (bookEntry && ixti < m_oldEntries.size() && m_oldEntries[ixti].ownBook)
            *bookEntry = true;
        if (ixti < m_oldEntries.size() && m_oldEntries[ixti].firstItab != m_oldEntries[ixti].lastItab) {
            const COldEntry& entry = m_oldEntries[ixti];
            if (entry.ownSheets)
                ranges.insert({m_oldTabs[entry.firstItab], m_oldTabs[entry.lastItab]});
            else if (entry.link >= 0 && linkRanges)
                linkRanges->insert({static_cast<std::uint16_t>(entry.link + 1), entry.firstItab, entry.lastItab});
        }
        p += size;
    }
}

void CKeptFormulas::KeepOldName(const Records::CLbl& lbl, COldNameIndex& index)
{
    if (!m_book || lbl.truncated || lbl.formula.rgce.empty())
        return;
    const Spreadsheet::Names* names = &m_book->GetNames();
    if (lbl.itab != 0) {
        const Spreadsheet::Sheet* sheet =
            lbl.itab <= m_oldTabs.size() ? m_book->GetSheets().Item(m_oldTabs[lbl.itab - 1]) : nullptr;
        if (!sheet)
            return;
        names = &sheet->GetNames();
    }
    const std::u16string text = lbl.name.Text();
    const std::u16string spelled = (lbl.grbit & Records::CLbl::BuiltIn)
                                       ? (text.empty() ? std::u16string() : Records::BuiltInNameText(text[0]))
                                       : text;
    // The names of a collection whose formula the load could not read, by
    // text, made on the first name of that collection: one look-up for each
    // name of the file, not a walk over every name.
    auto [unread, made] = index.unreadByText.try_emplace(names);
    if (made)
        for (const auto& [identifier, name] : names->Items())
            if (!name->UnreadFormula().empty() && name->FormulaIndex() == Spreadsheet::DefinedName::NoFormula)
                unread->second.try_emplace(name->Name(), identifier); // the first in identifier order
    const auto found = unread->second.find(spelled);
    if (found == unread->second.end())
        return;
    Load::Formulas::CFormulaBuffer buffer;
    const Load::Formulas::CFormulaBytes bytes = buffer.Of(lbl.formula);
    CNameTokens& kept = m_keptNames[found->second];
    kept.bytes.assign(bytes.tokens, bytes.tokens + bytes.tokenBytes);
    kept.bytes.insert(kept.bytes.end(), bytes.extras, bytes.extras + bytes.extraBytes);
    kept.tokenBytes = static_cast<std::uint16_t>(bytes.tokenBytes);
}

std::set<std::pair<std::uint16_t, std::uint16_t>> CKeptFormulas::SheetRanges(
    std::set<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>>* linkRanges, bool* bookEntry) const
{
    std::set<std::pair<std::uint16_t, std::uint16_t>> ranges;
    for (const auto& [key, body] : m_kept) {
        const std::uint8_t* p = body.data() + TokensAt;
        AddSheetRanges(p, p + std::min<std::size_t>(U16(body.data() + TokensAt - 2), body.size() - TokensAt), ranges,
                       linkRanges, bookEntry);
    }
    for (const auto& [identifier, name] : m_keptNames)
        AddSheetRanges(name.bytes.data(), name.bytes.data() + name.tokenBytes, ranges, linkRanges, bookEntry);
    return ranges;
}

const std::vector<std::uint8_t>* CKeptFormulas::Find(std::uint16_t tabId, std::uint16_t row, std::uint16_t column) const
{
    const auto found = m_kept.find(Key(tabId, row, column));
    return found == m_kept.end() ? nullptr : &found->second;
}

bool CKeptFormulas::NewReferenceEntry(std::uint16_t ixti, CContext& context, std::uint16_t& entry) const
{
    // A reference through the entry of no particular sheet of the book (the
    // sheet where the formula is computed) goes through the new file's
    // entry of the book.
    if (ixti < m_oldEntries.size() && m_oldEntries[ixti].ownBook) {
        entry = OwnBookEntry(context);
        return entry != 0xFFFF;
    }
    return NewEntry(ixti, context, entry);
}

bool CKeptFormulas::NewEntry(std::uint16_t ixti, const CContext& context, std::uint16_t& entry) const
{
    if (ixti < m_oldEntries.size() && m_oldEntries[ixti].link >= 0)
        return NewLinkEntry(m_oldEntries[ixti], context, entry);
    if (ixti >= m_oldEntries.size() || !m_oldEntries[ixti].ownSheets)
        return false;
    const COldEntry& old = m_oldEntries[ixti];
    const std::uint16_t firstTab = m_oldTabs[old.firstItab], lastTab = m_oldTabs[old.lastItab];
    if (firstTab == lastTab) {
        const auto found = context.xtiBySheet.find(firstTab);
        if (found == context.xtiBySheet.end())
            return false;
        entry = found->second;
        return true;
    }
    // The sheets between the two must be the same ones, in the same order.
    const auto found = context.xtiBySheetRange.find({firstTab, lastTab});
    const auto* rrTabId = Records::Cast<Records::CRRTabId>(context.rrTabId.Get());
    if (found == context.xtiBySheetRange.end() || !rrTabId)
        return false;
    std::size_t at = 0;
    while (at < rrTabId->sheetIds.size() && rrTabId->sheetIds[at] != firstTab)
        ++at;
    for (std::uint16_t itab = old.firstItab; itab <= old.lastItab; ++itab, ++at)
        if (at >= rrTabId->sheetIds.size() || rrTabId->sheetIds[at] != m_oldTabs[itab])
            return false;
    entry = found->second;
    return true;
}

bool CKeptFormulas::RewriteNameX(std::uint8_t* p, CContext& context) const
{
    const std::uint16_t ixti = U16(p + 1);
    if (ixti >= m_oldEntries.size())
        return false;
    const COldEntry& old = m_oldEntries[ixti];
    std::uint16_t entry = 0;
    if (old.link >= 0) {
        if (!NewLinkEntry(old, context, entry))
            return false;
    } else if (old.addin >= 0) {
        // The new file's SupBook of the link at position k is k + 1.
        const auto supBook = context.xtiBySupBook.find(static_cast<std::uint16_t>(old.addin + 1));
        if (supBook == context.xtiBySupBook.end())
            return false;
        entry = supBook->second;
    } else if (old.ownBook || old.ownSheets) {
        // The k-th Lbl record was held as identifier k.
        const std::uint32_t index = U32(p + 3);
        const auto name = index <= 0xFFFF ? context.lblByName.find(static_cast<std::uint16_t>(index))
                                          : context.lblByName.end();
        if (name == context.lblByName.end())
            return false;
        if (old.ownBook) {
            entry = OwnBookEntry(context);
            if (entry == 0xFFFF)
                return false;
        } else {
            const auto sheet = context.xtiBySheet.find(m_oldTabs[old.firstItab]);
            if (sheet == context.xtiBySheet.end())
                return false;
            entry = sheet->second;
        }
        PutU32(p + 3, name->second);
    } else {
        return false;
    }
    PutU16(p + 1, entry);
    return true;
}

bool CKeptFormulas::NewLinkEntry(const COldEntry& old, const CContext& context, std::uint16_t& entry)
{
    // The link at position k made SupBook k + 1 of the new file.
    const auto supBook = static_cast<std::uint16_t>(old.link + 1);
    if (old.firstItab == 0xFFFE && old.lastItab == 0xFFFE) {
        const auto found = context.xtiBySupBook.find(supBook);
        if (found == context.xtiBySupBook.end())
            return false;
        entry = found->second;
        return true;
    }
    if (old.firstItab != old.lastItab) {
        const auto range = context.xtiByLinkSheetRange.find({supBook, old.firstItab, old.lastItab});
        if (range == context.xtiByLinkSheetRange.end())
            return false;
        entry = range->second;
        return true;
    }
    const auto found = context.xtiByExternalSheet.find({supBook, old.firstItab});
    if (found == context.xtiByExternalSheet.end())
        return false;
    entry = found->second;
    return true;
}

bool CKeptFormulas::Rewrite(std::vector<std::uint8_t>& body, CContext& context) const
{
    if (body.size() <= TokensAt || (U16(body.data() + 14) & SharedFlag))
        return false;
    std::uint8_t* p = body.data() + TokensAt;
    std::uint8_t* const end = p + U16(body.data() + TokensAt - 2);
    if (end > body.data() + body.size())
        return false;
    return RewriteTokens(p, end, context);
}

void CKeptFormulas::RewriteKeptTokens(std::uint8_t* p, std::uint8_t* const end, CContext& context) const
{
    while (p < end) {
        const std::int32_t size = Load::Formulas::TokenSize(p, end);
        if (size <= 0)
            break;
        const std::uint8_t base = BaseOf(*p);
        if (base == 0x23) {
            // A name of the book by its Lbl position (the k-th record held
            // as identifier k), or PtgRefErr of the same size when the save
            // writes no such name.
            const std::uint32_t old = U32(p + 1);
            const auto name = old <= 0xFFFF ? context.lblByName.find(static_cast<std::uint16_t>(old))
                                            : context.lblByName.end();
            if (name == context.lblByName.end())
                *p = static_cast<std::uint8_t>(*p + 7);
            PutU32(p + 1, name == context.lblByName.end() ? 0 : name->second);
        } else if (base == 0x39) {
            // Anything it cannot name is an error of the same size,
            // PtgRefErr3d.
            if (!RewriteNameX(p, context)) {
                *p = static_cast<std::uint8_t>(*p + 3);
                PutU16(p + 1, 0);
            }
        } else if (base >= 0x3A && base <= 0x3D) {
            std::uint16_t entry = 0;
            // Anything else is an error of the same size: PtgRefErr3d in
            // place of a cell, PtgAreaErr3d of a range.
            if (!NewReferenceEntry(U16(p + 1), context, entry) && base <= 0x3B)
                *p = static_cast<std::uint8_t>(*p + 2);
            PutU16(p + 1, entry);
        }
        p += size;
    }
}

void CKeptFormulas::RewriteKeptReferences(CSubstream& records, CContext& context) const
{
    constexpr std::uint16_t Brai = 0x1051, Dv = 0x01BE, Obj = 0x005D;
    for (std::uint32_t i = 0; i < records.Size(); ++i) {
        auto* record = Records::Cast<Records::CUnknown>(records.Item(i));
        if (!record)
            continue;
        std::vector<std::uint8_t>& body = record->body;
        // The formula whose cce stands at `at`, its tokens `skip` bytes
        // after it, within `limit`; where it ends.
        const auto formulaAt = [&](std::size_t at, std::size_t skip, std::size_t limit) -> std::size_t {
            limit = std::min(limit, body.size());
            if (at + 2 + skip > limit)
                return limit;
            std::uint8_t* const p = body.data() + at + 2 + skip;
            const std::size_t cce = std::min<std::size_t>(U16(body.data() + at) & (record->id == Obj ? 0x7FFF : 0xFFFF),
                                                          limit - (at + 2 + skip));
            RewriteKeptTokens(p, p + cce, context);
            return at + 2 + skip + cce;
        };
        if (record->id == Brai) {
            // Its id, type, flags and number format (6 bytes), then the
            // formula.
            formulaAt(6, 0, body.size());
        } else if (record->id == Dv) {
            // Its flags (4 bytes) and four texts (a count, a flags byte
            // whose low bit marks two-byte characters, the characters),
            // then two formulas, each with two bytes before its tokens.
            std::size_t at = 4;
            for (int text = 0; text < 4 && at + 3 <= body.size(); ++text)
                at += 3 + std::size_t{U16(body.data() + at)} * ((body[at + 2] & 1) ? 2 : 1);
            formulaAt(formulaAt(at, 2, body.size()), 2, body.size());
        } else if (record->id == Obj) {
            // Fields of a kind and a size each, up to the end field; those
            // with a formula hold its cce, four bytes, then its tokens (a
            // picture's after a size of its own). The list box's data is
            // the last field and its size is not to be trusted.
            for (std::size_t at = 0; at + 4 <= body.size();) {
                const std::uint16_t kind = U16(body.data() + at), size = U16(body.data() + at + 2);
                if (kind == 0x0000)
                    break;
                // A size of 0: no formula.
                if (size != 0 && (kind == 0x0004 || kind == 0x000E || kind == 0x0014 || kind == 0x0013))
                    formulaAt(at + 4, 4, kind == 0x0013 ? body.size() : at + 4 + size);
                else if (size != 0 && kind == 0x0009)
                    formulaAt(at + 6, 4, at + 4 + size);
                if (kind == 0x0013)
                    break;
                at += 4 + std::size_t{size};
            }
        }
    }
}

bool CKeptFormulas::RewrittenName(std::uint16_t identifier, CContext& context, CNameTokens& out) const
{
    const auto found = m_keptNames.find(identifier);
    if (found == m_keptNames.end())
        return false;
    out = found->second;
    return RewriteTokens(out.bytes.data(), out.bytes.data() + out.tokenBytes, context);
}

bool CKeptFormulas::RewriteTokens(std::uint8_t* p, std::uint8_t* const end, CContext& context) const
{
    while (p < end) {
        const std::int32_t size = Load::Formulas::TokenSize(p, end);
        if (size <= 0)
            return false;
        switch (BaseOf(*p)) {
        case 0x01: case 0x02: // a member of a shared or array formula, or a table
            return false;
        case 0x23: {
            const std::uint32_t old = U32(p + 1);
            const auto found = old <= 0xFFFF ? context.lblByName.find(static_cast<std::uint16_t>(old))
                                             : context.lblByName.end();
            if (found == context.lblByName.end())
                return false;
            PutU32(p + 1, found->second);
            break;
        }
        case 0x39:
            if (!RewriteNameX(p, context))
                return false;
            break;
        case 0x3A: case 0x3B: case 0x3C: case 0x3D: {
            std::uint16_t entry = 0;
            if (!NewReferenceEntry(U16(p + 1), context, entry))
                return false;
            PutU16(p + 1, entry);
            break;
        }
        default: break;
        }
        p += size;
    }
    return true;
}

} // namespace Xls::Save
