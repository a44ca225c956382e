#include "storage/xls/FormulaText.h"

#include "foundation/Assert.h"
#include "foundation/ErrorCode.h"
#include "foundation/SheetName.h"
#include "model/Book.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/FunctionTables.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/LoadContext.h"
#include "storage/xls/VirtualPath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace Xls::Load::Formulas {

using namespace Xls::Structures;

namespace {

// A token took more operands than the formula had pushed: the formula gives
// no text.
struct CStackExhausted {};

std::uint16_t TokenU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t TokenU32(const std::uint8_t* p)
{
    return TokenU16(p) | std::uint32_t{TokenU16(p + 2)} << 16;
}

double TokenF64(const std::uint8_t* p)
{
    double value;
    std::memcpy(&value, p, 8);
    return value;
}

void AppendNumber(std::u16string& out, double value)
{
    if (!std::isfinite(value))
        return;
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (const char* c = buffer; c != result.ptr; ++c)
        out += *c == 'e' ? u'E' : static_cast<char16_t>(*c);
}

void AppendDecimal(std::u16string& out, std::uint32_t value)
{
    char buffer[12];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A text in quotes (double quotes unless told), each quote inside doubled.
void AppendQuoted(std::u16string& out, std::u16string_view text, char16_t quote = u'"')
{
    out += quote;
    for (const char16_t c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
}

// The defined name of that identifier, and the sheet it belongs to (null
// for a name of the book).
const Spreadsheet::DefinedName* NameByIdentifier(Spreadsheet::Book& book, std::uint32_t index,
                                                 const Spreadsheet::Sheet** owner = nullptr)
{
    if (owner)
        *owner = nullptr;
    if (index == 0 || index > 0xFFFF)
        return nullptr;
    const auto id = static_cast<std::uint16_t>(index);
    if (const Spreadsheet::DefinedName* name = book.GetNames().ItemById(id))
        return name;
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (const Spreadsheet::DefinedName* name = sheets.Item(i)->GetNames().ItemById(id)) {
            if (owner)
                *owner = sheets.Item(i);
            return name;
        }
    return nullptr;
}

// A token's two corners (or one) as the file holds them: the row word and
// the column word with its relative flags.
struct CCorners {
    std::uint16_t row1, column1, row2, column2;
};

CCorners OneCellCorners(const std::uint8_t* loc)
{
    return {TokenU16(loc), TokenU16(loc + 2), TokenU16(loc), TokenU16(loc + 2)};
}

CCorners AreaCorners(const std::uint8_t* area)
{
    return {TokenU16(area), TokenU16(area + 4), TokenU16(area + 2), TokenU16(area + 6)};
}

// Writes the text of one formula's tokens. Operands are pushed one after
// another into one buffer; an operator or function takes its operands from
// the end of that buffer and leaves its own text in their place.
class CTokenTextBuilder {
public:
    CTokenTextBuilder(std::u16string& text, std::vector<std::uint32_t>& starts, std::u16string& scratch,
                      const CFormulaBytes& formula, const CContext& context, const _st_ref& origin)
        : m_text(text), m_starts(starts), m_scratch(scratch), m_extra(formula.extras),
          m_extrasEnd(formula.extras + formula.extraBytes), m_context(context), m_origin(origin)
    {
    }

    void Token(const std::uint8_t* p);

private:
    // A new operand that the caller appends to m_text.
    std::u16string& Push()
    {
        m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        return m_text;
    }
    void Need(std::size_t count) const
    {
        if (count > m_starts.size())
            throw CStackExhausted();
    }

    void Binary(std::u16string_view op)
    {
        Need(2);
        m_text.insert(m_starts.back(), op);
        m_starts.pop_back();
    }
    void Unary(std::uint8_t ptg)
    {
        Need(1);
        const std::uint32_t start = m_starts.back();
        switch (ptg) {
        case 0x12: m_text.insert(m_text.begin() + start, u'+'); break;
        case 0x13: m_text.insert(m_text.begin() + start, u'-'); break;
        case 0x14: m_text += u'%'; break;
        default:
            m_text.insert(m_text.begin() + start, u'(');
            m_text += u')';
            break;
        }
    }

    // name(operand,...) over the last count operands; the name is the
    // first of them when name is null (a user-defined call).
    void Call(const std::u16string* name, std::size_t count)
    {
        Need(count);
        const std::size_t first = m_starts.size() - count;
        const std::uint32_t start = count == 0 ? static_cast<std::uint32_t>(m_text.size()) : m_starts[first];
        m_scratch.clear();
        std::size_t argument = first;
        if (name) {
            m_scratch += *name;
        } else if (const CExternalName* called = ExternalNameAt(start, End(argument))) {
            // A function of another workbook is called by its path.
            m_scratch += called->called;
            ++argument;
        } else {
            m_scratch.append(m_text, start, End(argument) - start);
            ++argument;
        }
        m_scratch += u'(';
        for (std::size_t i = argument; i < m_starts.size(); ++i) {
            if (i != argument)
                m_scratch += u',';
            m_scratch.append(m_text, m_starts[i], End(i) - m_starts[i]);
        }
        m_scratch += u')';
        m_text.resize(start);
        m_text += m_scratch;
        m_starts.resize(first);
        m_starts.push_back(start);
    }
    // Where operand i ends.
    std::uint32_t End(std::size_t i) const
    {
        return i + 1 < m_starts.size() ? m_starts[i + 1] : static_cast<std::uint32_t>(m_text.size());
    }

    void FunctionVar(const std::uint8_t* p)
    {
        const std::uint16_t tab = TokenU16(p + 2);
        if (tab & Ptg::FuncVar::CommandEquivalent) {
            Push();
            return;
        }
        // Bit 7 of the count is the prompt flag, not part of the count.
        const std::uint8_t count = p[1] & 0x7F;
        const std::uint16_t index = tab & 0x7FFF;
        if (index != Functions::UserDefined) {
            Call(&Functions::NameByIndex(index), count);
            return;
        }
        Utils::Assert(count != 0, u"FuncVar: Invalid number of parameters in the User Defined item");
        Call(nullptr, count);
    }

    // The extra data of the next token that owns some, or null.
    const std::uint8_t* NextExtra(std::uint8_t ptg)
    {
        const std::uint32_t size = ExtraSize(ptg, m_extra, m_extrasEnd);
        if (size == 0) {
            m_extra = m_extrasEnd;
            return nullptr;
        }
        const std::uint8_t* extra = m_extra;
        m_extra += size;
        return extra;
    }
    void ArrayConstant(const std::uint8_t* extra);
    void Quoted(const std::uint8_t* characters, std::size_t bytes, bool wide)
    {
        m_scratch.clear();
        AppendXlText(m_scratch, characters, bytes, wide);
        AppendQuoted(m_text, m_scratch);
    }

    // An area of no sheet from two corners. Relative parts of RefN and
    // AreaN in a cell's formula are offsets from that cell, around the
    // file's 65,536 rows and 256 columns. In a name's formula every relative
    // part is an offset from the cell that uses the name, stored in 16 bits
    // (8 for a column) around those edges: 0xFFFF is the row above. It is
    // kept as the offset it means, one back from the sheet's far edge, since
    // the book's sheet is larger than the file's and a name's parts count
    // around its edges.
    _st_ref Local(const CCorners& corners, bool offsets) const
    {
        const bool name = m_origin.IsName();
        std::int32_t r0 = m_origin.range.first.row;
        std::int32_t c0 = m_origin.range.first.column;
        if (!m_origin.IsArea() || r0 < 0 || c0 < 0)
            r0 = c0 = 0;
        const auto row = [&](std::uint16_t r, std::uint16_t c) -> std::int32_t {
            if (!(c & Rgce::RowRelative))
                return r;
            if (name)
                return r < 0x8000 ? r : _st_range::LastRow + 1 - (0x10000 - r);
            if (offsets)
                return (r0 + r) % 65536;
            return r;
        };
        const auto column = [&](std::uint16_t c) -> std::int32_t {
            const std::int32_t index = c & Rgce::ColumnMask;
            if (!(c & Rgce::ColumnRelative))
                return index;
            const std::int32_t offset = c & 0xFF;
            if (name)
                return offset < 0x80 ? offset : _st_range::LastColumn + 1 - (0x100 - offset);
            if (offsets)
                return (c0 + index) % 256;
            return index;
        };
        _st_ref ref(_st_ref::NoSheet, row(corners.row1, corners.column1), row(corners.row2, corners.column2),
                    column(corners.column1), column(corners.column2));
        ref.SetFirstRowAbsolute(!(corners.column1 & Rgce::RowRelative));
        ref.SetFirstColumnAbsolute(!(corners.column1 & Rgce::ColumnRelative));
        ref.SetLastRowAbsolute(!(corners.column2 & Rgce::RowRelative));
        ref.SetLastColumnAbsolute(!(corners.column2 & Rgce::ColumnRelative));
        // Offsets one back from the far edge come after those forward.
        return name ? ref.WithCornersInOrder() : ref;
    }

    const Records::CExternSheet* ExternSheet() const
    {
        return Records::Cast<Records::CExternSheet>(m_context.externSheet);
    }
    const Records::CSupBook* SupBook(std::size_t index) const
    {
        return Records::Cast<Records::CSupBook>(m_context.SupBook(index));
    }

    // The sheet index in the book of the book's own sheet at position itab
    // of the sheet list, or none.
    std::uint16_t OwnSheetIndex(std::uint16_t itab) const
    {
        if (m_context.rrTabId)
            return itab < m_context.rrTabId->sheetIds.size() ? m_context.rrTabId->sheetIds[itab] : _st_ref::NoSheet;
        if (itab < m_context.sheets.size() && m_context.sheets[itab])
            return static_cast<std::uint16_t>(m_context.sheets[itab]->SheetIndex());
        return _st_ref::NoSheet;
    }

    // The name of the sheet at position itab of the book's own list: the
    // book's name for a sheet it holds (which may have been renamed), else
    // the file's.
    std::u16string ListedName(std::uint16_t itab) const
    {
        const Spreadsheet::Sheet* held = itab < m_context.sheets.size() ? m_context.sheets[itab] : nullptr;
        return held ? held->Name() : m_context.boundSheets[itab]->stName.Text();
    }

    // A reference of another workbook the book cannot compute: its link
    // and the sheets of the entry.
    struct CKeptLink {
        int link = -1;
        std::uint16_t firstSheet = 0;
        std::uint16_t lastSheet = 0;
        // Sheets of the book's own list, one at least of them a sheet the
        // book does not hold (a macro sheet), as "Mac" or "Main:Mac": the
        // reference names them and the formula stays uncomputed, so that a
        // save writes the file's tokens back to those sheets.
        std::u16string unheld;
    };

    // The reference through an entry of the sheet table. A workbook linked
    // past the 255 a reference's book byte counts, or several sheets of
    // another workbook, fill kept and leave the reference's book unset.
    void Make3d(_st_ref& ref, std::uint16_t ixti, CKeptLink* kept = nullptr) const
    {
        const Records::CExternSheet* externSheet = ExternSheet();
        if (!externSheet)
            return;
        if (ixti == 0xFFFF && m_context.nameSheet != _st_ref::NoSheet) {
            ref.sheet = m_context.nameSheet;
            return;
        }
        if (ixti >= externSheet->rgXTI.size() || externSheet->rgXTI[ixti].itabFirst == 0xFFFF) {
            ref = _st_ref();
            return;
        }
        const Xls::Structures::XTI& xti = externSheet->rgXTI[ixti];
        const Records::CSupBook* supBook = SupBook(xti.iSupBook);
        Utils::Assert(supBook != nullptr, u"Make3d: Missed SupBook record");
        if (supBook->IsSelf()) {
            const Structures::COwnSheets own = Structures::OwnSheetsOf(xti, m_context.boundSheets.size());
            // An entry of no particular sheet of the book (written for
            // references of the book's names): the reference is on the sheet
            // where the formula is computed, as a plain one.
            if (own.kind == Structures::COwnSheets::AnySheet)
                return;
            if (own.kind == Structures::COwnSheets::None) {
                ref = _st_ref();
                return;
            }
            // Several sheets of the list reach here only when the book does
            // not hold one of the two (those it holds both of are a sheet
            // range): computed on the first alone, the reference would give
            // another value, and a save would write that sheet alone.
            const bool several = own.first != own.last;
            ref.sheet = OwnSheetIndex(own.first);
            if (!several && ref.sheet != _st_ref::NoSheet && m_context.book.GetSheets().Item(ref.sheet))
                return;
            if (kept)
                kept->unheld = SheetsText(ListedName(own.first), ListedName(own.last));
            else
                ref = _st_ref();
            return;
        }
        const int link = xti.iSupBook < m_context.supBookLinks.size() ? m_context.supBookLinks[xti.iSupBook] : -1;
        const bool sheets = xti.itabFirst != xti.itabLast && std::max(xti.itabFirst, xti.itabLast) < 0xFFFE;
        if (link >= 0 && (link > 0xFE || sheets) && kept) {
            *kept = {link, xti.itabFirst, xti.itabLast, {}};
            return;
        }
        if (link < 0 || link > 0xFE) {
            ref = _st_ref();
            return;
        }
        ref.book = static_cast<std::uint8_t>(link);
        ref.sheet = xti.itabFirst;
    }

    // Such a reference keeps its formula uncomputed, with the file's value
    // and tokens; its text names the link by its number.
    void AppendKeptLinkRef(const _st_ref& ref, const CKeptLink& kept)
    {
        uncompiled = true;
        std::u16string& out = Push();
        if (!kept.unheld.empty()) {
            out += kept.unheld;
            out += u'!';
            if (ref.IsArea())
                ref.AppendTo(out);
            else
                out += u"#REF!";
            return;
        }
        const std::string number = std::to_string(kept.link + 1);
        out += u'[';
        out.append(number.begin(), number.end());
        out += u']';
        const Spreadsheet::ExternalLinks::Links& links = m_context.book.GetExternalLinks();
        const auto* book = static_cast<unsigned>(kept.link) < links.Count()
                               ? dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(links.Item(kept.link).Get())
                               : nullptr;
        if (book && kept.firstSheet < book->sheetNames.size()) {
            std::u16string sheets = book->sheetNames[kept.firstSheet];
            if (kept.lastSheet != kept.firstSheet && kept.lastSheet < book->sheetNames.size())
                sheets += u':' + book->sheetNames[kept.lastSheet];
            Spreadsheet::AppendSheetName(out, sheets);
            out += u'!';
        }
        if (ref.IsArea())
            ref.AppendTo(out);
        else
            out += u"#REF!";
    }

    std::u16string SheetName(std::uint16_t ixti) const
    {
        const Records::CExternSheet* externSheet = ExternSheet();
        if (!externSheet || ixti >= externSheet->rgXTI.size())
            return {};
        const Xls::Structures::XTI& xti = externSheet->rgXTI[ixti];
        const Records::CSupBook* supBook = SupBook(xti.iSupBook);
        if (!supBook)
            return {};
        if (supBook->IsSelf()) {
            const Structures::COwnSheets own = Structures::OwnSheetsOf(xti, m_context.boundSheets.size());
            const std::uint16_t index =
                own.kind == Structures::COwnSheets::Sheets ? OwnSheetIndex(own.first) : _st_ref::NoSheet;
            const Spreadsheet::Sheet* sheet =
                index == _st_ref::NoSheet ? nullptr : m_context.book.GetSheets().Item(index);
            return sheet ? sheet->Name() : std::u16string();
        }
        if (xti.itabFirst != 0xFFFE && xti.itabFirst != 0xFFFF && xti.itabFirst < supBook->rgst.size())
            return supBook->rgst[xti.itabFirst].Text();
        return {};
    }

    // A defined name of the book by its Lbl number, of the sheet scope
    // names when given. One that belongs to another sheet than the
    // formula's (or than the name's whose formula this is) is written with
    // that sheet, as "Other!Rate": the name alone would mean the book's name
    // of that spelling.
    void AppendName(std::uint32_t index, const Spreadsheet::Sheet* scope = nullptr)
    {
        const Spreadsheet::Sheet* owner = nullptr;
        if (const auto twin = m_context.nameTwins.find(index); twin != m_context.nameTwins.end())
            index = twin->second;
        const Spreadsheet::DefinedName* name = NameByIdentifier(m_context.book, index, &owner);
        if (scope)
            owner = scope;
        std::u16string& out = Push();
        if (!name)
            return;
        // A name the book keeps uncomputed would give this formula a wrong
        // value: the formula is kept with it.
        if (!name->UnreadFormula().empty())
            uncompiled = true;
        if (owner) {
            const Spreadsheet::Sheet* formulaSheet = nullptr;
            if (m_origin.IsName())
                NameByIdentifier(m_context.book, m_origin.sheet, &formulaSheet);
            else if (m_origin.sheet != _st_ref::NoSheet)
                formulaSheet = m_context.book.GetSheets().Item(m_origin.sheet);
            if (owner != formulaSheet) {
                Spreadsheet::AppendSheetName(out, owner->Name());
                out += u'!';
            }
        }
        out += name->Name();
    }

    void AppendRef(const _st_ref& ref)
    {
        std::u16string& out = Push();
        if (ref.book != _st_ref::ThisBook) {
            const Spreadsheet::ExternalLinks::Links& links = m_context.book.GetExternalLinks();
            const auto* link = ref.IsArea() && ref.book < links.Count()
                                   ? dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(links.Item(ref.book).Get())
                                   : nullptr;
            if (!link) {
                out += u"#REF!";
                return;
            }
            out += Spreadsheet::ExternalLinks::Links::ReferencePrefix(ref.book);
            if (ref.sheet < link->sheetNames.size()) {
                Spreadsheet::AppendSheetName(out, link->sheetNames[ref.sheet]);
                out += u'!';
            }
            ref.AppendTo(out);
            return;
        }
        if (ref.sheet != _st_ref::NoSheet) {
            if (const Spreadsheet::Sheet* sheet = m_context.book.GetSheets().Item(ref.sheet)) {
                Spreadsheet::AppendSheetName(out, sheet->Name());
                out += u'!';
            }
        }
        if (ref.IsArea())
            ref.AppendTo(out);
        else
            out += u"#REF!";
    }
    void AppendRef3d(const CCorners& corners, std::uint16_t ixti)
    {
        _st_ref ref = Local(corners, false);
        if (AppendSheetRange(ixti)) {
            ref.AppendTo(m_text);
            return;
        }
        CKeptLink kept;
        Make3d(ref, ixti, &kept);
        if (kept.link >= 0 || !kept.unheld.empty())
            AppendKeptLinkRef(ref, kept);
        else
            AppendRef(ref);
    }

    // A reference of a formula through an entry of several of the
    // book's sheets ("Sheet1:Sheet3!A1"): pushes the sheets' part, marks the
    // formula as one the book does not compile (it would take the first
    // sheet alone) and answers true; false for any other entry.
    bool AppendSheetRange(std::uint16_t ixti)
    {
        const Records::CExternSheet* externSheet = ExternSheet();
        if (!externSheet || ixti >= externSheet->rgXTI.size())
            return false;
        const Xls::Structures::XTI& xti = externSheet->rgXTI[ixti];
        const Records::CSupBook* supBook = SupBook(xti.iSupBook);
        if (!supBook || !supBook->IsSelf())
            return false;
        const Structures::COwnSheets own = Structures::OwnSheetsOf(xti, m_context.boundSheets.size());
        if (own.kind != Structures::COwnSheets::Sheets || own.first == own.last)
            return false;
        const std::uint16_t first = OwnSheetIndex(own.first), last = OwnSheetIndex(own.last);
        const Spreadsheet::Sheets& book = m_context.book.GetSheets();
        const Spreadsheet::Sheet* firstSheet = first == _st_ref::NoSheet ? nullptr : book.Item(first);
        const Spreadsheet::Sheet* lastSheet = last == _st_ref::NoSheet ? nullptr : book.Item(last);
        if (!firstSheet || !lastSheet)
            return false;
        uncompiled = true;
        std::u16string& out = Push();
        out += SheetsText(firstSheet->Name(), lastSheet->Name());
        out += u'!';
        return true;
    }

    // "Sheet1", or "Sheet1:Sheet3" for two sheets, quoted as a formula
    // needs it.
    static std::u16string SheetsText(const std::u16string& first, const std::u16string& last)
    {
        std::u16string out;
        if (first == last) {
            Spreadsheet::AppendSheetName(out, first);
            return out;
        }
        const std::u16string sheets = first + u":" + last;
        if (Spreadsheet::SheetNameNeedsQuotes(first) || Spreadsheet::SheetNameNeedsQuotes(last))
            AppendQuoted(out, sheets, u'\'');
        else
            out += sheets;
        return out;
    }
    void NameX(std::uint16_t ixti, std::uint32_t index);

    // A name of another workbook pushed as "[1]!Rate": where its text
    // starts, that text, and the text a call of it takes instead.
    struct CExternalName {
        std::uint32_t start;
        std::u16string shown;
        std::u16string called;
    };
    // The external name whose text still stands alone from start to end.
    const CExternalName* ExternalNameAt(std::uint32_t start, std::uint32_t end) const
    {
        const auto name = std::lower_bound(m_externalNames.begin(), m_externalNames.end(), start,
                                           [](const CExternalName& n, std::uint32_t at) { return n.start < at; });
        if (name == m_externalNames.end() || name->start != start || end - start != name->shown.size() ||
            std::u16string_view(m_text).substr(start, end - start) != name->shown)
            return nullptr;
        return &*name;
    }

    std::u16string& m_text;
    std::vector<std::uint32_t>& m_starts;
    std::u16string& m_scratch;
    const std::uint8_t* m_extra;
    const std::uint8_t* m_extrasEnd;
    const CContext& m_context;
    const _st_ref& m_origin;
    // The external names pushed and not yet overwritten, in order of their
    // starts.
    std::vector<CExternalName> m_externalNames;

public:
    // Whether a reference spans several sheets of the book.
    bool uncompiled = false;
};

void CTokenTextBuilder::Token(const std::uint8_t* p)
{
    const std::uint8_t ptg = p[0];
    switch (ptg) {
    case 0x03: Binary(u"+"); return;
    case 0x04: Binary(u"-"); return;
    case 0x05: Binary(u"*"); return;
    case 0x06: Binary(u"/"); return;
    case 0x07: Binary(u"^"); return;
    case 0x08: Binary(u"&"); return;
    case 0x0F: Binary(u" "); return; // the intersection: operands joined without it would read as one name
    case 0x10: Binary(u","); return;
    case 0x11: Binary(u":"); return;
    case 0x09: Binary(u"<"); return;
    case 0x0A: Binary(u"<="); return;
    case 0x0B: Binary(u"="); return;
    case 0x0C: Binary(u">="); return;
    case 0x0D: Binary(u">"); return;
    case 0x0E: Binary(u"<>"); return;
    case 0x12: case 0x13: case 0x14: case 0x15: Unary(ptg); return;
    case 0x17: Push(); Quoted(p + 3, p[1] * ((p[2] & CXlString::WideFlag) ? 2u : 1u), (p[2] & CXlString::WideFlag) != 0); return;
    case 0x1C: Push() += Spreadsheet::ErrorTextLower(p[1]); return;
    case 0x1D: Push() += p[1] ? u"TRUE" : u"FALSE"; return;
    case 0x1E: AppendDecimal(Push(), TokenU16(p + 1)); return;
    case 0x1F: AppendNumber(Push(), TokenF64(p + 1)); return;
    case 0x18:
        // The extended tokens push an empty operand and own extra data.
        NextExtra(ptg);
        Push();
        return;
    case 0x19:
        if (p[1] == 0x10) { // AttrSum
            Need(1);
            m_text.insert(m_starts.back(), u"SUM(");
            m_text += u')';
        }
        return; // the other attributes push nothing
    default: break;
    }
    if (ptg < 0x20) {
        Push(); // Exp, Tbl, MissArg
        return;
    }
    switch ((ptg & 0x1F) | 0x20) {
    case 0x20: { // Array
        const std::uint8_t* extra = NextExtra(ptg);
        Push() += u'{';
        if (extra)
            ArrayConstant(extra);
        m_text += u'}';
        return;
    }
    case 0x21: {
        const std::uint16_t index = TokenU16(p + 1);
        Call(&Functions::NameByIndex(index), Functions::FixedArgumentCount(index));
        return;
    }
    case 0x22: FunctionVar(p); return;
    case 0x23: AppendName(TokenU32(p + 1)); return;
    case 0x24: AppendRef(Local(OneCellCorners(p + 1), false)); return;
    case 0x25: AppendRef(Local(AreaCorners(p + 1), false)); return;
    case 0x26: case 0x27: case 0x28: case 0x29:
        // The Mem tokens push nothing; MemArea owns extra data.
        if (ptg == 0x26 || ptg == 0x46 || ptg == 0x66)
            NextExtra(ptg);
        return;
    case 0x2A: case 0x2B: Push() += u"#REF!"; return;
    case 0x2C: AppendRef(Local(OneCellCorners(p + 1), true)); return;
    case 0x2D: AppendRef(Local(AreaCorners(p + 1), true)); return;
    case 0x39: NameX(TokenU16(p + 1), TokenU32(p + 3)); return;
    case 0x3A: AppendRef3d(OneCellCorners(p + 3), TokenU16(p + 1)); return;
    case 0x3B: AppendRef3d(AreaCorners(p + 3), TokenU16(p + 1)); return;
    case 0x3C: {
        const std::u16string sheet = SheetName(TokenU16(p + 1));
        std::u16string& out = Push();
        if (sheet.empty()) {
            out += u"#REF!";
        } else {
            out += u'\'';
            out += sheet;
            out += u"'!#REF!";
        }
        return;
    }
    case 0x3D: {
        if (AppendSheetRange(TokenU16(p + 1))) {
            m_text += u"#REF!";
            return;
        }
        _st_ref ref;
        CKeptLink kept;
        Make3d(ref, TokenU16(p + 1), &kept);
        if (kept.link >= 0 || !kept.unheld.empty())
            AppendKeptLinkRef(ref, kept);
        else
            AppendRef(ref);
        return;
    }
    default: Push(); return;
    }
}

// The elements row by row: "," between columns, ";" between rows.
void CTokenTextBuilder::ArrayConstant(const std::uint8_t* extra)
{
    const std::uint32_t columns = std::uint32_t{extra[0]} + 1;
    const std::uint32_t rows = std::uint32_t{TokenU16(extra + 1)} + 1;
    const std::uint8_t* q = extra + 3;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            if (column > 0)
                m_text += u',';
            else if (row > 0)
                m_text += u';';
            const std::uint8_t type = *q++;
            switch (type) {
            case 0x01: AppendNumber(m_text, TokenF64(q)); q += 8; break;
            case 0x02: {
                const std::size_t bytes = std::size_t{TokenU16(q)} * ((q[2] & CXlString::WideFlag) ? 2 : 1);
                Quoted(q + 3, bytes, (q[2] & CXlString::WideFlag) != 0);
                q += 3 + bytes;
                break;
            }
            case 0x04: m_text += *q ? u"TRUE" : u"FALSE"; q += 8; break;
            case 0x10: m_text += Spreadsheet::ErrorTextLower(*q); q += 8; break;
            case 0x00: q += 8; break;
            default: break;
            }
        }
    }
}

void CTokenTextBuilder::NameX(std::uint16_t ixti, std::uint32_t index)
{
    const Records::CExternSheet* externSheet = ExternSheet();
    Utils::Assert(externSheet != nullptr, u"Ptg::NameX: ExternSheet record is missed.");
    const Records::CSupBook* supBook =
        ixti < externSheet->rgXTI.size() ? SupBook(externSheet->rgXTI[ixti].iSupBook) : nullptr;
    Utils::Assert(supBook != nullptr, u"Ptg::NameX: SupBook record is missed");
    if (index == 0xFFFFFFFFu) {
        Push() += u"#NAME?";
        return;
    }
    if (supBook->IsSelf()) {
        // A name of the book through an entry of its own sheets, read by
        // the entry's one rule as every other token reads it: through a
        // sheet's entry (its ends in either order), the name of that sheet,
        // spelled as the Lbl record the index gives; through the entry of
        // no particular sheet, the name as it stands; an entry that names no
        // sheet, #REF!.
        const Structures::COwnSheets own = Structures::OwnSheetsOf(externSheet->rgXTI[ixti], m_context.boundSheets.size());
        if (own.kind == Structures::COwnSheets::None) {
            Push() += u"#REF!";
            return;
        }
        const std::uint16_t sheet =
            own.kind == Structures::COwnSheets::Sheets ? OwnSheetIndex(own.first) : _st_ref::NoSheet;
        AppendName(index, sheet == _st_ref::NoSheet ? nullptr : m_context.book.GetSheets().Item(sheet));
        return;
    }
    const std::size_t position = std::size_t{index} - 1;
    Utils::Assert(index != 0 && position < supBook->externNames.size(), u"Ptg::NameX: ExternName record is missed");
    const Records::CExternName& externName = *supBook->externNames[position];
    const std::u16string raw = supBook->virtPath.Text();
    const std::u16string path = VirtualPath::Decode(raw, m_context.path);
    std::u16string called;
    if (!path.empty()) {
        called += u'\'';
        called += path;
        called += u"'!";
    }
    called += externName.name.Text();
    // A book-level name of another workbook reads as the book writes it,
    // through the link made from the SupBook ("[1]!Rate"), so the formula
    // finds it among the link's names; a call of it keeps the path form.
    const std::uint16_t iSupBook = externSheet->rgXTI[ixti].iSupBook;
    const int link = iSupBook < m_context.supBookLinks.size() ? m_context.supBookLinks[iSupBook] : -1;
    if (externName.addin || externName.itab != 0 || link < 0 || link > 0xFE || VirtualPath::IsDdeOrOle(raw)) {
        // An item of a DDE or OLE link is no name the book can look up:
        // its text, commas and all, would read as a list of new names.
        if (VirtualPath::IsDdeOrOle(raw))
            uncompiled = true;
        Push() += called;
        return;
    }
    const auto start = static_cast<std::uint32_t>(m_text.size());
    while (!m_externalNames.empty() && m_externalNames.back().start >= start)
        m_externalNames.pop_back();
    std::u16string shown = Spreadsheet::ExternalLinks::Links::ReferencePrefix(static_cast<std::uint8_t>(link));
    shown += u'!';
    shown += externName.name.Text();
    Push() += shown;
    m_externalNames.push_back({start, std::move(shown), std::move(called)});
}

} // namespace

std::u16string NumberText(double value)
{
    std::u16string text;
    AppendNumber(text, value);
    return text;
}

const std::u16string* CTextWriter::Write(const CFormulaBytes& formula, const _st_ref& origin, const CContext& context)
{
    m_text.clear();
    m_starts.clear();
    CTokenTextBuilder builder(m_text, m_starts, m_scratch, formula, context, origin);
    m_uncompiled = false;
    struct CNoteUncompiled {
        CTokenTextBuilder& builder;
        bool& uncompiled;
        ~CNoteUncompiled() { uncompiled = builder.uncompiled; }
    } note{builder, m_uncompiled};
    const std::uint8_t* p = formula.tokens;
    const std::uint8_t* end = p + formula.tokenBytes;
    try {
        while (p < end) {
            const std::int32_t size = TokenSize(p, end);
            if (size <= 0)
                return nullptr;
            builder.Token(p);
            p += size;
        }
    } catch (const CStackExhausted&) {
        return nullptr;
    }
    if (m_starts.empty() || m_starts.back() == m_text.size())
        return nullptr;
    m_result.assign(m_text, m_starts.back());
    return &m_result;
}

std::u16string ToText(const ParsedFormula& formula, const _st_ref& origin, const CContext& context, bool, bool, bool)
{
    CFormulaBuffer buffer;
    CTextWriter writer;
    const std::u16string* text = writer.Write(buffer.Of(formula), origin, context);
    return text ? *text : std::u16string();
}

} // namespace Xls::Load::Formulas
