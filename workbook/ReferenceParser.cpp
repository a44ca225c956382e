/*
 * Turns the text of one spreadsheet reference into an _st_ref, which may stand for a cell area, a
 * defined name, a table reference or a place in a linked workbook. Parse tries a token-free
 * reading of plain cells first, then tokenizes and hands one forward-moving cursor to the readers
 * for linked books, sheet prefixes, names, tables and areas, in that order. The readers look
 * things up in maps of sheets, names and tables, which the constructor fills and events keep in
 * step. Those maps are paired with reverse maps from object to key, and both sides must change
 * together, because an object's name may already differ from the one it was filed under. Syntax
 * errors travel as exceptions to Parse, which keeps the message and returns an empty reference.
 */
#include "workbook/ReferenceParser.h"

#include "workbook/FormulaOwners.h"

#include "foundation/CharCase.h"
#include "foundation/ObjectEvent.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Datasheet.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/ModelEventTypes.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/TableEvents.h"

namespace WbLib {

namespace reference_parser_detail {

using Token = CReferenceParser::Token;
using Error = CReferenceParser::CException;

// Both limits are one-based, like the numbers in the text. 0x4000 is 16384, column XFD: 24 * 676 +
// 6 * 26 + 4.
constexpr int32_t MaxColumnNumber = 0x4000;
constexpr int32_t MaxRowNumber = 0x100000;

// "$", "#", "@" and spaces are no delimiters, so they stay inside words and are dealt with by the
// readers of cell parts and table items.
bool IsDelimiter(char16_t c) { return c == u'[' || c == u']' || c == u'!' || c == u',' || c == u':' || c == u'\''; }

// Takes a delimiter other than the quote, which Tokenize handles itself; the default branch
// therefore stands for ":".
Token::Kind PunctuationKind(char16_t c)
{
    switch (c) {
    case u'!': return Token::Bang;
    case u'[': return Token::Open;
    case u']': return Token::Close;
    case u',': return Token::Comma;
    default: return Token::Colon;
    }
}

// One side of an area: the column and row numbers as typed (0 when missing)
// and their "$" marks.
struct CellPart {
    int32_t column = 0;
    int32_t row = 0;
    bool columnAbsolute = false;
    bool rowAbsolute = false;
    // Both flags are set only for a part with column and row, such as "B7"; ReadArea tests them
    // when the caller accepts whole cells only.
    bool hasLetters = false;
    bool hasDigits = false;
};

// False when the word is not a cell part (a number past the sheet, digits
// before letters, nothing but "$"); a character that belongs in no cell part
// throws.
bool ReadCellPart(std::u16string_view word, CellPart& part)
{
    // A "$" waits here until the next letter or digit, which decides whether it marks the column
    // or the row.
    bool dollar = false;
    bool anything = false;
    bool digitsBegun = false;
    for (char16_t c : word) {
        if (c == u'$') {
            dollar = true;
            continue;
        }
        const bool upper = c >= u'A' && c <= u'Z';
        const bool lower = c >= u'a' && c <= u'z';
        if (upper || lower) {
            // Letters may not follow digits, so "1A" is no cell part.
            if (digitsBegun)
                return false;
            if (dollar)
                part.columnAbsolute = true;
            part.hasLetters = true;
            // Base 26 with digits 1 to 26 and no zero: "AB" gives 1 * 26 + 2 = 28, the column
            // after AA (27).
            part.column = part.column * 26 + (upper ? c - u'A' : c - u'a') + 1;
            // Checked at each letter rather than at the end, so the number stops growing just past
            // the limit and a long word cannot overflow it. The row check below does the same for
            // digits.
            if (part.column > MaxColumnNumber)
                return false;
        } else if (c >= u'0' && c <= u'9') {
            // Only a "$" right before the first digit marks the row: in "$B$7" the first one has
            // already gone to the column.
            if (!digitsBegun && dollar)
                part.rowAbsolute = true;
            digitsBegun = true;
            part.hasDigits = true;
            part.row = part.row * 10 + (c - u'0');
            if (part.row > MaxRowNumber)
                return false;
        } else {
            throw Error(u"Invalid character");
        }
        dollar = false;
        anything = true;
    }
    // Row 0 ("A0") names no row.
    return anything && !(digitsBegun && part.row == 0);
}

// The area's first corner, and its last until a second part is read.
void PlaceFirstPart(const CellPart& first, _st_ref& working)
{
    // Stored points are zero-based, and a missing number starts at the edge of the sheet: "K"
    // gives column 10, row 0, and "5" gives column 0, row 4. ReadArea later stretches the far side
    // if a second part follows.
    const int32_t firstColumn = first.column == 0 ? 0 : first.column - 1;
    const int32_t firstRow = first.row == 0 ? 0 : first.row - 1;
    working.range = _st_range(_st_point(firstRow, firstColumn));
    working.SetFirstColumnAbsolute(first.columnAbsolute);
    working.SetFirstRowAbsolute(first.rowAbsolute);
    working.SetLastColumnAbsolute(first.columnAbsolute);
    working.SetLastRowAbsolute(first.rowAbsolute);
}

// An area that keeps its sheet but gets no cells from the text: the result for "#REF!", for an
// unknown sheet and for a sheet prefix with nothing after it.
_st_ref RefErrorArea(uint16_t sheet)
{
    _st_ref ref;
    ref.flags = _st_ref::KindArea;
    ref.sheet = sheet;
    return ref;
}

std::u16string Upper(std::u16string_view text) { return Utils::ToUpper(text); }

// The key a defined name is found by: its text in capitals, a built-in
// name's with the prefix the book holds it under, so that "Print_Area"
// finds the sheet's print area.
std::u16string NameKey(std::u16string_view text)
{
    // An empty result means the text is no built-in name and is used as it stands. AddName files
    // under this same key, so filing and searching must both go through this function.
    const std::u16string builtIn = Spreadsheet::BuiltInNameText(text);
    return Utils::ToUpper(builtIn.empty() ? text : std::u16string_view(builtIn));
}

// The key a sheet is found by: the name in capitals, a doubled quote of a
// quoted name read as one.
std::u16string SheetKey(std::u16string_view text)
{
    std::u16string name;
    name.reserve(text.size());
    // The quoted text 'It''s' arrives here as It''s: the first quote is copied, the second
    // skipped, and the key becomes IT'S, which is how FileSheet files a sheet named It's.
    for (std::size_t i = 0; i < text.size(); ++i) {
        name += text[i];
        if (text[i] == u'\'' && i + 1 < text.size() && text[i + 1] == u'\'')
            ++i;
    }
    return Utils::ToUpper(name);
}

// A defined name of the other workbook at book level ("[1]!Rate"): a name
// reference whose book byte is the link's position and whose identifier is
// the name's position in the link's list.
std::optional<_st_ref> ExternalName(const Spreadsheet::ExternalLinks::Book* link, std::u16string_view text,
                                    uint8_t book)
{
    // The link is null when the number in brackets belongs to a link that is not a workbook.
    if (!link)
        return std::nullopt;
    // The position becomes a 16-bit identifier, so the search ends before 0xFFFF. Positions count
    // every entry of the list, also the null and sheet-level ones passed over: a name third in the
    // list gets identifier 2.
    for (std::size_t i = 0; i < link->names.size() && i < 0xFFFF; ++i) {
        const Spreadsheet::ExternalLinks::DocName* name = link->names[i].Get();
        if (name && name->sheetId == 0xFFFF && Utils::EqualsNoCase(name->name, text)) {
            _st_ref ref = _st_ref::MakeName(static_cast<uint16_t>(i));
            ref.book = book;
            return ref;
        }
    }
    return std::nullopt;
}

} // namespace reference_parser_detail


// A place in the token list, shared by reference between the readers so that each goes on where
// the last one stopped. It refers to the vector without owning it, so the tokens must outlive it.
struct CReferenceParser::Cursor {
    const std::vector<Token>& tokens;
    std::size_t at = 0;

    // Greater or equal, because Parse may move two tokens on at once and land beyond the end.
    bool AtEnd() const { return at >= tokens.size(); }
    // Null past the end, which lets Is and the readers look ahead without checking the length
    // first.
    const Token* Peek(std::size_t ahead = 0) const { return at + ahead < tokens.size() ? &tokens[at + ahead] : nullptr; }
    bool Is(Token::Kind kind, std::size_t ahead = 0) const
    {
        const Token* token = Peek(ahead);
        return token && token->kind == kind;
    }
    // A sheet-name token, or a word followed by "!".
    bool AtSheetQualifier() const { return Is(Token::SheetName) || (Is(Token::Word) && Is(Token::Bang, 1)); }
};

CReferenceParser::CReferenceParser(Spreadsheet::Book& book) : m_book(book)
{
    // Book-level names and the arrival of sheets are announced by these two; the names and tables
    // of a single sheet are followed from AddSheet on.
    Subscribe(&book.GetNames());
    Subscribe(&book.GetSheets().Sender());
    // What the book holds already is known from the start, so a parser made
    // for a filled book finds its sheets and names too.
    for (const auto& [id, name] : book.GetNames().Items())
        AddName(*name);
    Spreadsheet::Sheets& sheets = book.GetSheets();
    for (uint32_t i = 0; i < sheets.Count(); ++i)
        AddSheet(*sheets.Item(i));
}

// The subscriptions go while the maps still exist, since an event handled during their destruction
// would change them.
CReferenceParser::~CReferenceParser() { UnsubscribeAll(); }

// Splits the text into words, punctuation, quoted sheet names and a closing "#REF!":
// "Sheet1!A1:B2" gives word, bang, word, colon, word. The tokens are views into the text, which
// must stay alive as long as they do. Nothing is refused here; an unclosed quote or bracket runs
// to the end of the text, and the readers judge the result.
std::vector<CReferenceParser::Token> CReferenceParser::Tokenize(std::u16string_view text)
{
    std::vector<Token> tokens;
    const std::size_t n = text.size();
    // Start of the word being collected; the lambda below adds nothing when two delimiters stand
    // side by side.
    std::size_t start = 0;
    auto word = [&](std::size_t end) {
        if (end > start)
            tokens.push_back({text.substr(start, end - start), Token::Word});
    };
    for (std::size_t i = 0; i < n;) {
        const char16_t c = text[i];
        // Tested before the delimiters, since the "!" would otherwise split it. The whole rest of
        // the text must match, so the token is always the last one.
        if (c == u'#' && Utils::EqualsNoCase(text.substr(i), u"#ref!")) {
            word(i);
            tokens.push_back({text.substr(i), Token::RefError});
            return tokens;
        }
        if (!reference_parser_detail::IsDelimiter(c)) {
            ++i;
            continue;
        }
        word(i);
        if (c != u'\'') {
            tokens.push_back({text.substr(i, 1), reference_parser_detail::PunctuationKind(c)});
            start = ++i;
            continue;
        }
        // A quoted book part gives the same tokens as an unquoted one: '[1]Sheet'!A1 becomes open,
        // word "1", close, sheet name "Sheet", bang, word "A1". ReadExternal thus needs no second
        // form.
        std::size_t from = i + 1;
        if (from < n && text[from] == u'[') {
            // '[1]Sheet'!A1: the bracketed book part comes first.
            tokens.push_back({text.substr(from, 1), Token::Open});
            std::size_t close = text.find(u']', from + 1);
            if (close == std::u16string_view::npos)
                close = n;
            // Empty brackets give no word token, so the reader finds the closing bracket where it
            // looks for the book.
            if (close > from + 1)
                tokens.push_back({text.substr(from + 1, close - from - 1), Token::Word});
            if (close < n)
                tokens.push_back({text.substr(close, 1), Token::Close});
            from = std::min(close + 1, n);
        }
        // Inside the quotes a doubled quote is one quote of the name.
        std::size_t quote = text.find(u'\'', from);
        // Steps over both quotes of a pair, so the search ends at the first single one. The token
        // keeps the pair as typed; SheetKey joins it.
        while (quote != std::u16string_view::npos && quote + 1 < n && text[quote + 1] == u'\'')
            quote = text.find(u'\'', quote + 2);
        if (quote == std::u16string_view::npos)
            quote = n;
        tokens.push_back({text.substr(from, quote - from), Token::SheetName});
        start = i = std::min(quote + 1, n);
    }
    word(n);
    return tokens;
}

// The default reference supplies the sheet for text without a prefix and the cell for "[Column]"
// inside a table. An empty result has two meanings: with a message in m_lastError the text was
// malformed, without one it was simply no reference.
_st_ref CReferenceParser::Parse(std::u16string_view text, const _st_ref& defaultReference, unsigned options) const
{
    m_lastError.clear();
    // Most references of a formula are single cells: read without tokens.
    if (std::optional<_st_ref> cell = ReadPlainCell(text, defaultReference.sheet, options))
        return *cell;
    const std::vector<Token> tokens = Tokenize(text);
    if (tokens.empty())
        return {};
    Cursor cursor{tokens};
    // Collects what the prefixes settle, the sheet above all, before a name or area is read.
    _st_ref working;
    working.sheet = defaultReference.sheet;
    try {
        // "[Column]" with no table name, in a formula of a table's cell, is
        // that table's; anywhere else it is no reference.
        if (cursor.Is(Token::Open) && (options & InsideTable) != 0)
            if (const Spreadsheet::Tables::Table* table = TableAround(defaultReference))
                if (tokens.back().kind == Token::Close)
                    if (std::optional<_st_ref> own = ReadTableItems(cursor, *table))
                        return *own;
        // ReadExternal gives nothing only when the brackets hold no positive number, and then it
        // has not moved the cursor, so the skip below still starts at the bracket.
        if (cursor.Is(Token::Open)) {
            if (std::optional<_st_ref> external = ReadExternal(cursor, working))
                return *external;
            // A book named by its file: skipped with the token after it.
            while (!cursor.AtEnd() && !cursor.Is(Token::Close))
                ++cursor.at;
            cursor.at += 2;
        }
        if (cursor.AtSheetQualifier()) {
            const Token& sheet = *cursor.Peek();
            ++cursor.at;
            // Only a quoted name can fail here, because an unquoted word counts as a sheet prefix
            // only when its "!" follows.
            if (!cursor.Is(Token::Bang))
                throw CException(u"'!' expected after sheet name");
            ++cursor.at;
            const std::u16string key = reference_parser_detail::SheetKey(sheet.text);
            const auto found = m_sheets.find(key);
            // "'First:Last'!" quoted as one names two sheets, as the bare
            // form does: refused as it is, not read as an unknown sheet.
            if (const std::size_t colon = key.find(u':'); found == m_sheets.end() && colon != std::u16string::npos &&
                                                          m_sheets.contains(key.substr(0, colon)) &&
                                                          m_sheets.contains(key.substr(colon + 1)))
                throw CException(u"3D references are not supported");
            // Neither case is a syntax error: "Nowhere!A1" with no such sheet yields a reference
            // error without a sheet, and "Sheet1!" one that keeps the index of Sheet1.
            if (found == m_sheets.end() || cursor.AtEnd())
                return reference_parser_detail::RefErrorArea(found == m_sheets.end() ? _st_ref::NoSheet : found->second);
            working.sheet = found->second;
        }
        const Token* token = cursor.Peek();
        if (!token)
            return {};
        if (token->kind == Token::RefError)
            return reference_parser_detail::RefErrorArea(working.sheet);
        if (token->kind != Token::Word)
            return {};
        // Names come before tables, and tables before areas. The area reader must be last, since
        // it throws on whatever it cannot read, while the other two return nothing and let the
        // next one try.
        if (std::optional<_st_ref> name = ReadName(token->text, working, (options & FollowNames) != 0)) {
            // A name the compiler made up for an unknown word does not hide
            // the columns of "K:K", nor the table of "Sales[Qty]" that a bare
            // "Sales" met before the table was read made it up for.
            const auto* placeholder = dynamic_cast<const CName<Spreadsheet::DefinedName>*>(
                name->IsName() ? m_book.GetNames().ItemById(name->sheet) : nullptr);
            // The word itself has not been consumed yet, so the token after it is one ahead. A
            // name reference carries its identifier in the sheet field, which is why the lookup
            // above uses that field.
            if (!(placeholder && placeholder->IsPlaceholder() &&
                  (cursor.Is(Token::Colon, 1) || cursor.Is(Token::Open, 1))))
                return *name;
        }
        if (std::optional<_st_ref> table = ReadStructured(cursor))
            return *table;
        return ReadArea(cursor, working, (options & WholeCells) != 0);
    } catch (const CException& error) {
        m_lastError = error.Message();
        return {};
    }
}

// The short way for text such as "$B$7". No result does not mean an error, only that the token
// path must decide, so each doubtful case here may simply give up.
std::optional<_st_ref> CReferenceParser::ReadPlainCell(std::u16string_view text, std::uint16_t sheet, unsigned options) const
{
    bool letters = false;
    bool digits = false;
    for (char16_t c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            letters = true;
        else if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c != u'$')
            return std::nullopt;
    }
    // "K" and "12" may be names or halves of an area, and the whole-cells option matters for them,
    // so they go the long way.
    if (!letters || !digits)
        return std::nullopt;
    _st_ref working;
    working.sheet = sheet;
    // A name can be spelled like a cell and then wins over it, as does a table below. The full
    // path reads the word again and returns the right kind of reference. With no names filed the
    // key need not be built at all.
    if (!m_names.empty() && ReadName(text, working, (options & FollowNames) != 0))
        return std::nullopt;
    if (TableByName(text))
        return std::nullopt;
    reference_parser_detail::CellPart part;
    // Out-of-range words and digits before letters end here. The invalid-character exception
    // cannot occur, because the loop above let only letters, digits and "$" through.
    if (!reference_parser_detail::ReadCellPart(text, part))
        return std::nullopt;
    working.flags = _st_ref::KindArea;
    // "B7" is column 2, row 7 and becomes the single point row 6, column 1.
    reference_parser_detail::PlaceFirstPart(part, working);
    return working;
}

std::optional<_st_ref> CReferenceParser::ReadName(std::u16string_view word, const _st_ref& working, bool followNames) const
{
    // A cell reference is never a name, whatever names a file brought; but
    // an .xls book may name "TAX1" (no cell of its 256 columns), and its
    // formulas mean that name. Only such books bring names so spelled.
    if (Spreadsheet::ReadsAsCellOfSmallGrid(word))
        return std::nullopt;
    const std::u16string key = reference_parser_detail::NameKey(word);
    // The name of the formula's own sheet hides a book-level name of the same text, so the sheet
    // scope is searched first. NoSheet is the key of the book scope.
    auto found = m_names.find({key, working.sheet});
    if (found == m_names.end() && working.sheet != _st_ref::NoSheet)
        found = m_names.find({key, _st_ref::NoSheet});
    // A name renamed since it was filed (renaming announces nothing) is not
    // the name asked for.
    if (found == m_names.end() || reference_parser_detail::NameKey(found->second->Name()) != key)
        return std::nullopt;
    const Spreadsheet::DefinedName& name = *found->second;
    // A name whose value is one reference is replaced by it when the caller asks for that; a name
    // for a constant or a longer expression has no such reference and stays a name.
    if (followNames)
        if (const _st_ref* value = name.Value().GetRef())
            return *value;
    return _st_ref::MakeName(name.Identifier());
}

// Searches in the opposite order to ReadName: the book-level name first, the sheet's own only when
// there is none. An unknown name gives an empty reference.
_st_ref CReferenceParser::FindName(std::u16string_view text, std::uint16_t sheet) const
{
    const std::u16string key = reference_parser_detail::NameKey(text);
    auto found = m_names.find({key, _st_ref::NoSheet});
    if (found == m_names.end() && sheet != _st_ref::NoSheet)
        found = m_names.find({key, sheet});
    if (found == m_names.end())
        return {};
    return _st_ref::MakeName(found->second->Identifier());
}

// Entered with the cursor on "[". Returns nothing, with the cursor unmoved, if no positive number
// follows; once the number is accepted, a syntax error throws instead. The reference is taken by
// value, so a book set here does not leak into the caller's copy.
std::optional<_st_ref> CReferenceParser::ReadExternal(Cursor& cursor, _st_ref working) const
{
    const Token* number = cursor.Peek(1);
    if (!number)
        throw CException(u"Workbook name expected");
    uint32_t n = 0;
    std::size_t digits = 0;
    for (char16_t c : number->text) {
        if (c < u'0' || c > u'9')
            break;
        // The value is held at 0x10000, so a long row of digits cannot wrap round to a small valid
        // number. The cap lies far above 0xFF and is refused by the check below.
        n = std::min<uint32_t>(n * 10 + (c - u'0'), 0x10000);
        ++digits;
    }
    if (digits == 0 || n == 0)
        return std::nullopt;
    Spreadsheet::ExternalLinks::Links& links = m_book.GetExternalLinks();
    // A reference holds its link's position in one byte: a later link
    // would be taken for another book.
    if (n > links.Count() || n > 0xFF)
        throw CException(u"Invalid index of the External Link");
    // Numbers in the text start at one, stored positions at zero: "[2]" is stored as book 1.
    working.book = static_cast<uint8_t>(n - 1);
    cursor.at += 2;
    if (cursor.AtEnd())
        throw CException(u"']' after workbook name expected");
    if (!cursor.Is(Token::Close))
        throw CException(u"']' not found after workbook name");
    ++cursor.at;
    if (cursor.AtEnd())
        throw CException(u"Only workbook name provided");
    // The cast gives null for a link of another kind, which still counts in the numbering.
    const auto* link = dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(links.Item(n - 1).Get());
    // Tried only when the bang and one word are all that is left, as in "[1]!Rate"; a longer
    // remainder cannot be a single name.
    if (cursor.Is(Token::Bang) && cursor.Is(Token::Word, 1) && cursor.tokens.size() == cursor.at + 2)
        if (const auto name = reference_parser_detail::ExternalName(link, cursor.Peek(1)->text, working.book))
            return name;
    if (!cursor.AtSheetQualifier())
        return working;
    const std::u16string_view sheetName = cursor.Peek()->text;
    std::size_t position = 0;
    if (link)
        while (position < link->sheetNames.size() && !Utils::EqualsNoCase(link->sheetNames[position], sheetName))
            ++position;
    // A DDE or OLE link holds its place but has no sheets: a cell of it is
    // a reference error.
    if (!link)
        return reference_parser_detail::RefErrorArea(_st_ref::NoSheet);
    if (position == link->sheetNames.size())
        throw CException(u"Unknown external sheet");
    // For a linked book the sheet field is a position in the link's own list of sheet names, not
    // an index into this book's sheets.
    working.sheet = static_cast<uint16_t>(position);
    ++cursor.at;
    if (!cursor.Is(Token::Bang))
        throw CException(u"'!' expected after sheet name");
    ++cursor.at;
    if (cursor.AtEnd())
        throw CException(u"Only name of the external sheet provided");
    // The area reader's own messages are replaced by a single one for linked books.
    try {
        return ReadArea(cursor, working);
    } catch (const CException&) {
        throw CException(u"Can't parse external address");
    }
}

namespace reference_parser_detail {

// The bits of a structured reference's special item; 0 for none.
uint8_t SpecialItem(std::u16string_view text)
{
    if (Utils::EqualsNoCase(text, u"#All"))
        return CReferenceParser::ItemAll;
    if (Utils::EqualsNoCase(text, u"#Data"))
        return CReferenceParser::ItemData;
    if (Utils::EqualsNoCase(text, u"#Headers"))
        return CReferenceParser::ItemHeaders;
    if (Utils::EqualsNoCase(text, u"#Totals"))
        return CReferenceParser::ItemTotals;
    // Only a lone "@" counts here; a word such as "@Qty" is taken apart by ReadTableItems.
    if (Utils::EqualsNoCase(text, u"#This Row") || text == u"@")
        return CReferenceParser::ItemThisRow;
    return 0;
}

} // namespace reference_parser_detail

std::optional<_st_ref> CReferenceParser::ReadStructured(Cursor& cursor) const
{
    using reference_parser_detail::SpecialItem;
    // Parse has made sure that the cursor stands on a word. When it names no table the cursor is
    // left alone, so the area reader can still try the same word.
    const Spreadsheet::Tables::Table* table = TableByName(cursor.Peek()->text);
    if (!table)
        return std::nullopt;
    ++cursor.at;
    // The bare name is the table's data body, as every reader of the files
    // takes it; no item bits, so it is written back bare.
    if (cursor.AtEnd())
        return _st_ref::MakeTable(table->id, _st_point::None, 0);
    return ReadTableItems(cursor, *table);
}

// Reads what stands in the brackets after a table name, or in "[Column]" alone with the
// surrounding table passed in. Short forms return at once; the long form with inner brackets
// gathers its items in a loop. A column or item not found gives no result, broken brackets throw.
std::optional<_st_ref> CReferenceParser::ReadTableItems(Cursor& cursor, const Spreadsheet::Tables::Table& tableRef) const
{
    using reference_parser_detail::SpecialItem;
    const Spreadsheet::Tables::Table* table = &tableRef;
    auto columnIndex = [&](std::u16string_view name) { return ColumnOf(*table, name); };
    if (!cursor.Is(Token::Open))
        throw CException(u"']' expected after structured reference");
    ++cursor.at;
    const Token* token = cursor.Peek();
    if (!token)
        throw CException(u"Table modificator expected");
    if (token->kind == Token::Word) {
        // Table[#Data] and Table[@Column] are the short forms of
        // Table[[#Data]] and Table[[#This Row],[Column]].
        const std::u16string_view text = token->text;
        if (!text.empty() && text.front() == u'#') {
            const uint8_t bits = SpecialItem(text);
            return bits == 0 ? std::nullopt : std::optional<_st_ref>(_st_ref::MakeTable(table->id, _st_point::None, bits));
        }
        if (!text.empty() && text.front() == u'@') {
            std::u16string_view name = text.substr(1);
            // The brackets split "[@[Unit price]]" into "[", "@", "[", "Unit price", "]", "]". The
            // cursor stands on "@", so the column name lies two tokens ahead and its bracket
            // three.
            if (name.empty() && cursor.Is(Token::Open, 1) && cursor.Peek(2) && cursor.Peek(2)->kind == Token::Word &&
                cursor.Is(Token::Close, 3))
                name = cursor.Peek(2)->text;  // Table[@[Column name]]
            const int32_t column = columnIndex(name);
            if (column < 0)
                return std::nullopt;
            // Two bits, because the short form means both the current row and one column, just as
            // the long form would set them.
            return _st_ref::MakeTable(table->id, column, static_cast<uint8_t>(ItemThisRow | ItemColumn));
        }
        const int32_t column = columnIndex(text);
        if (column < 0)
            return std::nullopt;
        return _st_ref::MakeTable(table->id, column, ItemColumn);
    }
    // Table[] is the data body too, written back as Table[[#Data]]: the bare
    // name in its place some readers do not take in every function.
    if (token->kind == Token::Close)
        return _st_ref::MakeTable(table->id, _st_point::None, ItemData);
    if (token->kind != Token::Open)
        return std::nullopt;
    // The bits add up over the items: "[[#Headers],[#Data]]" sets both. The column stays None
    // until an item names one.
    uint8_t bits = 0;
    int32_t column = _st_point::None;
    // "[[#This Row],[Qty]]" takes two rounds: the first sets ItemThisRow and goes on at the comma,
    // the second sets the column and ItemColumn, and the outer "]" ends the loop.
    for (;;) {
        // An item after the first may stand without its brackets, as some
        // writers leave "[[#This Row],Qty]".
        const bool bare = bits != 0 && cursor.Is(Token::Word);
        if (!bare && !cursor.Is(Token::Open))
            throw CException(u"']' expected after structured reference");
        // A bare item has no bracket to step over, and further down none to close.
        if (!bare)
            ++cursor.at;
        const Token* item = cursor.Peek();
        if (item && item->kind == Token::Word) {
            const std::u16string_view text = item->text;
            // Special items are tried before columns, so a column spelled "#Data" cannot be
            // reached through this form.
            if (const uint8_t special = SpecialItem(text); special != 0)
                bits |= special;
            else if (const int32_t found = columnIndex(text); found >= 0) {
                column = found;
                bits |= ItemColumn;
            }
            ++cursor.at;
        }
        if (!bare) {
            if (!cursor.Is(Token::Close))
                throw CException(u"']' expected after structured reference");
            ++cursor.at;
        }
        if (cursor.Is(Token::Comma)) {
            ++cursor.at;
            continue;
        }
        if (cursor.Is(Token::Close))
            break;
        // A colon between two items lands here too, so "Sales[[Qty]:[Price]]" is refused.
        throw CException(u"']]' expected after structured reference");
    }
    // No item was recognised, neither a special one nor a column of this table.
    if (bits == 0)
        return std::nullopt;
    return _st_ref::MakeTable(table->id, column, bits);
}

// Returns the zero-based position of a column, or -1. For followed tables the positions are filed
// by name on first use, and each hit is compared with the live column, so a position filed before
// a change is not returned for a column of another name.
std::int32_t CReferenceParser::ColumnOf(const Spreadsheet::Tables::Table& table, std::u16string_view name) const
{
    const Spreadsheet::Tables::Columns& columns = table.GetColumns();
    // The bounds come first: columns may have been removed since the position was filed.
    const auto holds = [&](std::int32_t at) {
        return at >= 0 && static_cast<unsigned>(at) < columns.Count() && columns.Item(static_cast<unsigned>(at)) &&
               Utils::EqualsNoCase(columns.Item(static_cast<unsigned>(at))->name, name);
    };
    // Only a table the parser follows is filed: its going drops the file.
    if (!IsSubscribed(&table)) {
        for (unsigned i = 0; i < columns.Count(); ++i)
            if (holds(static_cast<std::int32_t>(i)))
                return static_cast<std::int32_t>(i);
        return -1;
    }
    const std::u16string key = reference_parser_detail::Upper(name);
    // Creates an empty file for a table seen for the first time; the search then fails and the
    // columns are read below. The file is keyed by the table's address, so RemoveTable must erase
    // it.
    auto& filed = m_tableColumns[&table];
    if (const auto found = filed.find(key); found != filed.end() && holds(found->second))
        return found->second;
    // Renamed, added or removed columns since the last reading: read them
    // again, the first of a name holding it.
    filed.clear();
    // emplace leaves an existing entry alone, which is what lets the first of two equally named
    // columns keep the name.
    for (unsigned i = 0; i < columns.Count(); ++i)
        if (const auto& column = columns.Item(i))
            filed.emplace(reference_parser_detail::Upper(column->name), static_cast<std::int32_t>(i));
    if (const auto found = filed.find(key); found != filed.end() && holds(found->second))
        return found->second;
    return -1;
}

// Reads one cell part, or two joined by a colon, and throws on anything else. "B2:D5" becomes rows
// 1 to 4 and columns 1 to 3. The sheet and book already set in the reference are kept.
_st_ref CReferenceParser::ReadArea(Cursor& cursor, _st_ref working, bool wholeCells) const
{
    working.flags = _st_ref::KindArea;
    const Token* token = cursor.Peek();
    reference_parser_detail::CellPart first;
    if (token && token->kind == Token::RefError)
        return reference_parser_detail::RefErrorArea(working.sheet);
    // The order of the tests matters: the token is checked for null, then for its kind, and only a
    // word is read as a cell part.
    if (!token || token->kind != Token::Word || !reference_parser_detail::ReadCellPart(token->text, first))
        throw CException(u"Cell address expected");
    reference_parser_detail::PlaceFirstPart(first, working);
    ++cursor.at;
    if (cursor.AtEnd()) {
        // Without this option a lone "K" passes as the cell K1, because the missing row was placed
        // at 0.
        if (wholeCells && !(first.hasLetters && first.hasDigits))
            throw CException(u"Cell address expected");
        return working;
    }
    if (!cursor.Is(Token::Colon))
        throw CException(u"':' expected");
    ++cursor.at;
    if (cursor.AtEnd())
        throw CException(u"Right part of reference expected");
    // The second corner may repeat the sheet, as in "Sheet1!A1:Sheet1!B2", but only the sheet
    // already in force.
    if (cursor.AtSheetQualifier()) {
        const auto found = m_sheets.find(reference_parser_detail::SheetKey(cursor.Peek()->text));
        if (found == m_sheets.end())
            throw CException(u"Unknown sheet in the 3D reference");
        if (found->second != working.sheet)
            throw CException(u"3D references are not supported");
        ++cursor.at;
        if (!cursor.Is(Token::Bang))
            throw CException(u"! after worksheet name expected");
        ++cursor.at;
        if (cursor.AtEnd())
            throw CException(u"Invalid 3D reference - only worksheet is present");
    } else if (cursor.Is(Token::SheetName)) {
        throw CException(u"! after worksheet name expected");
    }
    // Not null: both ways to this line have checked that a token is left.
    token = cursor.Peek();
    if (token->kind == Token::RefError)
        return reference_parser_detail::RefErrorArea(working.sheet);
    reference_parser_detail::CellPart second;
    if (token->kind != Token::Word || !reference_parser_detail::ReadCellPart(token->text, second))
        throw CException(u"Right part of reference is not valid");
    ++cursor.at;
    // A missing number on the far side runs to the edge of the sheet: "K:K" covers rows 0 to
    // LastRow of column 10, and "3:5" columns 0 to LastColumn of rows 2 to 4.
    const int32_t column = second.column == 0 ? _st_range::LastColumn : second.column - 1;
    const int32_t row = second.row == 0 ? _st_range::LastRow : second.row - 1;
    _st_range& range = working.range;
    // Rows and columns are put in order separately, so the first point is the upper left whichever
    // corners were typed: "B5:D2" gives rows 1 to 4 and columns 1 to 3.
    if (row < range.first.row) {
        range.last.row = range.first.row;
        range.first.row = row;
    } else {
        range.last.row = row;
    }
    if (column < range.first.column) {
        range.last.column = range.first.column;
        range.first.column = column;
    } else {
        range.last.column = column;
    }
    working.SetLastColumnAbsolute(second.columnAbsolute);
    working.SetLastRowAbsolute(second.rowAbsolute);
    return working;
}

// Identifiers are unique only within one collection, so the map is ordered by identifier and then
// owner, and all holders of one identifier lie side by side. The search starts at the null owner,
// the lowest key of that group.
Spreadsheet::DefinedName* CReferenceParser::NameById(std::uint16_t identifier) const
{
    const auto first = m_nameIds.lower_bound({identifier, nullptr});
    if (first == m_nameIds.end() || first->first.first != identifier)
        return nullptr;
    // With a single holder there is nothing to choose and the sheets need not be walked.
    if (const auto next = std::next(first); next == m_nameIds.end() || next->first.first != identifier)
        return first->second;
    // Collections that share an identifier: the book's, then the first
    // sheet's by tab, found by a walk of the tabs that stops at it.
    if (!first->first.second)
        return first->second;
    if (const auto book = m_nameIds.find({identifier, &m_book.GetNames()}); book != m_nameIds.end())
        return book->second;
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (uint32_t position = 0; position < sheets.Count(); ++position)
        if (const Spreadsheet::Sheet* sheet = sheets.Item(position))
            if (const auto held = m_nameIds.find({identifier, &sheet->GetNames()}); held != m_nameIds.end())
                return held->second;
    // Reached when the owners are neither the book nor a sheet in the tab list; the first in map
    // order is taken then.
    return first->second;
}

// The file by identifier is filled on demand. A hit counts only if the table still carries that
// identifier; otherwise all sheets are walked and the table found is filed anew.
Spreadsheet::Tables::Table* CReferenceParser::TableById(std::uint16_t id) const
{
    if (const auto filed = m_tableIds.find(id); filed != m_tableIds.end() && filed->second->id == id)
        return filed->second;
    Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (uint32_t i = 0; i < sheets.Count(); ++i)
        if (const auto* datasheet = Spreadsheet::Datasheet::Of(sheets.Item(i)))
            for (const auto& table : datasheet->GetTables())
                if (table && table->id == id) {
                    // Only a table the parser follows, so that its going
                    // takes it out of the file again.
                    if (IsSubscribed(table.Get())) {
                        // Keeps both maps one to one. If a table filed under 3 now has identifier
                        // 5, its entry for 3 goes, and the table filed under 5 before loses its
                        // reverse entry, so that neither leaves a stale key.
                        if (const auto held = m_tableIdKeys.find(table.Get()); held != m_tableIdKeys.end())
                            m_tableIds.erase(held->second);
                        if (const auto before = m_tableIds.find(id); before != m_tableIds.end())
                            m_tableIdKeys.erase(before->second);
                        m_tableIds[id] = table.Get();
                        m_tableIdKeys[table.Get()] = id;
                    }
                    return table.Get();
                }
    return nullptr;
}

// Finds the table whose area holds the first corner of the given reference, which is the cell of
// the formula. Null for a sheet that does not exist or is no datasheet.
const Spreadsheet::Tables::Table* CReferenceParser::TableAround(const _st_ref& cell) const
{
    const Spreadsheet::Sheet* sheet = m_book.GetSheets().Item(cell.sheet);
    const auto* datasheet = sheet ? Spreadsheet::Datasheet::Of(sheet) : nullptr;
    if (!datasheet)
        return nullptr;
    for (const auto& table : datasheet->GetTables())
        if (table && table->Area().Contains(cell.range.first))
            return table.Get();
    return nullptr;
}

Spreadsheet::Tables::Table* CReferenceParser::TableByName(std::u16string_view name) const
{
    if (name.empty() || m_tables.empty())
        return nullptr;
    const std::u16string key = reference_parser_detail::Upper(name);
    // The set is ordered by name key and then by address, so tables of one name are neighbours and
    // the null pointer gives the place to start.
    const auto first = m_tables.lower_bound({key, nullptr});
    if (first == m_tables.end() || first->first != key)
        return nullptr;
    if (const auto next = std::next(first); next == m_tables.end() || next->first != key)
        return first->second;
    // A name a file gave twice: the first table by tab, then by place on
    // its sheet. The walk stops at it, so that a name given to many tables
    // costs no more than the tables before the first of them.
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (uint32_t position = 0; position < sheets.Count(); ++position)
        if (const auto* datasheet = Spreadsheet::Datasheet::Of(sheets.Item(position)))
            for (const auto& table : datasheet->GetTables())
                if (const auto held = table ? m_tableKeys.find(table.Get()) : m_tableKeys.end();
                    held != m_tableKeys.end() && held->second == key)
                    return table.Get();
    return first->second;
}

// Files the sheet and follows it, its names and its tables. A sheet may arrive already filled, so
// what it holds is filed here as well and not left to later events. RemoveSheet must undo each of
// these steps.
void CReferenceParser::AddSheet(Spreadsheet::Sheet& sheet)
{
    FileSheet(sheet);
    Subscribe(&sheet.Sender());
    Subscribe(&sheet.GetNames());
    for (const auto& [id, name] : sheet.GetNames().Items())
        AddName(*name);
    if (auto* datasheet = Spreadsheet::Datasheet::Of(&sheet)) {
        Subscribe(&datasheet->GetTables());
        for (const auto& table : datasheet->GetTables())
            if (table)
                AddTable(*table);
    }
}

void CReferenceParser::RemoveSheet(const Spreadsheet::Sheet& sheet)
{
    // The entry is found by index, so this must run while the sheet still has the index it was
    // filed under.
    UnfileSheet(sheet.SheetIndex());
    Unsubscribe(&sheet.GetNames());
    Unsubscribe(&sheet.Sender());
    for (const auto& [id, name] : sheet.GetNames().Items())
        RemoveName(*name);
    if (const auto* datasheet = Spreadsheet::Datasheet::Of(&sheet)) {
        Unsubscribe(&datasheet->GetTables());
        for (const auto& table : datasheet->GetTables())
            if (table)
                RemoveTable(*table);
    }
}

void CReferenceParser::FileSheet(const Spreadsheet::Sheet& sheet)
{
    // A sheet without a name cannot be found by one; it is filed when the name-changed event
    // arrives.
    if (sheet.Name().empty())
        return;
    std::u16string key = reference_parser_detail::Upper(sheet.Name());
    // If two sheets share a name, the one filed last holds it.
    auto [held, added] = m_sheets.try_emplace(key, sheet.SheetIndex());
    if (!added) {
        m_sheetKeys.erase(held->second);  // the sheet filed under the name before lets go of it
        held->second = sheet.SheetIndex();
    }
    // The key is moved only now, after its last use above.
    m_sheetKeys[sheet.SheetIndex()] = std::move(key);
}

void CReferenceParser::UnfileSheet(std::uint16_t index)
{
    const auto key = m_sheetKeys.find(index);
    if (key == m_sheetKeys.end())
        return;
    // The entry is erased only if it still points to this index, since another sheet may have
    // taken over the name.
    if (const auto held = m_sheets.find(key->second); held != m_sheets.end() && held->second == index)
        m_sheets.erase(held);
    m_sheetKeys.erase(key);
}

// Serves new and renamed tables alike: removing first clears the entry under the old name, which
// the reverse map remembers though the table no longer does.
void CReferenceParser::AddTable(Spreadsheet::Tables::Table& table)
{
    RemoveTable(table);
    Subscribe(&table);
    // A table without a name is still followed, so that it can be filed once it is given one, and
    // so that its columns and identifier may be filed meanwhile.
    if (table.Name().empty())
        return;
    std::u16string key = reference_parser_detail::Upper(table.Name());
    m_tables.emplace(key, &table);
    m_tableKeys.emplace(&table, std::move(key));
}

// AddTable also calls this for tables not filed yet, so each map is searched before anything is
// taken from it.
void CReferenceParser::RemoveTable(const Spreadsheet::Tables::Table& table)
{
    Unsubscribe(&table);
    // These files are keyed by address; left behind, they could be taken for those of a later
    // table at the same place.
    m_tableColumns.erase(&table);
    if (const auto held = m_tableIdKeys.find(&table); held != m_tableIdKeys.end()) {
        if (const auto filed = m_tableIds.find(held->second); filed != m_tableIds.end() && filed->second == &table)
            m_tableIds.erase(filed);
        m_tableIdKeys.erase(held);
    }
    const auto key = m_tableKeys.find(&table);
    if (key == m_tableKeys.end())
        return;
    // The cast only matches the type of the set's key; the table itself is not changed.
    m_tables.erase({key->second, const_cast<Spreadsheet::Tables::Table*>(&table)});
    m_tableKeys.erase(key);
}

// Files a name under its scope and text, and under its identifier and owner. A name without an
// owner counts as book-level. If another name already holds one of these keys, it loses the key
// and its reverse entry together.
void CReferenceParser::AddName(Spreadsheet::DefinedName& name)
{
    const Spreadsheet::Names* owner = name.Owner();
    const uint16_t scope = owner && owner->SheetIndex() != Spreadsheet::Names::BookScope
                               ? static_cast<uint16_t>(owner->SheetIndex())
                               : _st_ref::NoSheet;
    // Takes out the entries of an earlier filing, whose text or identifier may have been
    // different.
    RemoveName(name);
    const NameIdKey idKey{name.Identifier(), owner};
    auto [held, added] = m_nameIds.try_emplace(idKey, &name);
    if (!added) {
        m_nameIdKeys.erase(held->second);  // the name this one took the place of
        held->second = &name;
    }
    m_nameIdKeys[&name] = idKey;
    Key key{reference_parser_detail::NameKey(name.Name()), scope};
    // The name held under the key before lets go of it.
    if (const auto held = m_names.find(key); held != m_names.end())
        m_nameKeys.erase(held->second);
    // The copy must come before the next line, which moves the key away.
    m_nameKeys[&name] = key;
    m_names[std::move(key)] = &name;
    // The flag is only raised here and RemoveName does not lower it, so it tells that such a name
    // has been filed, not that one still is.
    if (Spreadsheet::ReadsAsCellReference(name.Name()))
        m_cellLikeNames = true;
}

// Works from the remembered keys, not from the name's present text and identifier, which may have
// changed. In both maps the entry goes only if it still belongs to this name, since a later one
// may have taken its place.
void CReferenceParser::RemoveName(const Spreadsheet::DefinedName& name)
{
    if (const auto idKey = m_nameIdKeys.find(&name); idKey != m_nameIdKeys.end()) {
        if (const auto held = m_nameIds.find(idKey->second); held != m_nameIds.end() && held->second == &name)
            m_nameIds.erase(held);
        m_nameIdKeys.erase(idKey);
    }
    const auto key = m_nameKeys.find(&name);
    if (key == m_nameKeys.end())
        return;
    if (const auto held = m_names.find(key->second); held != m_names.end() && held->second == &name)
        m_names.erase(held);
    m_nameKeys.erase(key);
}

// The event's identifier decides the type of its sender, so each cast holds only behind its own
// test. Other events are ignored, and so is one without a sender.
void CReferenceParser::OnEventFired(const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::Sheets_SheetAdded) {
        if (auto* sheet = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Sheet>&>(event).Sender())
            AddSheet(*sheet);
    } else if (id == Types::Sheets_SheetRemoved) {
        if (auto* sheet = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Sheet>&>(event).Sender())
            RemoveSheet(*sheet);
    } else if (id == Types::Sheet_NameChanged) {
        if (auto* sheet = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Sheet>&>(event).Sender()) {
            // The sheet already carries its new name, so the old entry is reached through the
            // index. Without this step the old name would still find the sheet.
            UnfileSheet(sheet->SheetIndex());
            FileSheet(*sheet);
        }
    } else if (id == Types::Names_NameAdded) {
        if (auto* name = static_cast<const Spreadsheet::Object_Event<Spreadsheet::DefinedName>&>(event).Sender())
            AddName(*name);
    } else if (id == Types::Names_NameRemoved) {
        if (auto* name = static_cast<const Spreadsheet::Object_Event<Spreadsheet::DefinedName>&>(event).Sender())
            RemoveName(*name);
    } else if (id == Types::TableObjects_TableAdded || id == Types::Table_NameChanged) {
        // A renamed table takes the same way as a new one, since AddTable first drops what was
        // filed for it.
        if (auto* table = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Tables::Table>&>(event).Sender())
            AddTable(*table);
    } else if (id == Types::TableObjects_TableRemoved) {
        if (auto* table = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Tables::Table>&>(event).Sender())
            RemoveTable(*table);
    }
}

} // namespace WbLib
