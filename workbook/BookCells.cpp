#include "workbook/BookImpl.h"

#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/PackedFormulaTable.h"
#include "workbook/ReferenceParser.h"
#include "workbook/extractors/Lookups.h"

#include "formula/Arguments.h"
#include "formula/Compiler.h"
#include "formula/FunctionRegistry.h"
#include "formula/SerialDate.h"
#include "formula/TextValue.h"

#include "foundation/Cast.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/Table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

namespace WbLib {

namespace book_cells_detail {

Spreadsheet::Datasheet* DatasheetAt(const Spreadsheet::Book& book, uint16_t sheet)
{
    Spreadsheet::Sheet* found = book.GetSheets().Item(sheet);
    return found ? static_cast<Spreadsheet::Datasheet*>(found->Cast(Spreadsheet::Cast::TypeIdOf<Spreadsheet::Datasheet>()))
                 : nullptr;
}

CCell* AsWorkbookCell(Spreadsheet::Cell* cell)
{
    // The cell's own flag read in place: every formula's cells come through
    // here.
    return CCell::Of(cell);
}

// The shortest text that reads back as exactly the number.
std::u16string ExactNumberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::u16string text;
    for (const char* c = buffer; c != result.ptr; ++c)
        text += *c == 'e' ? u'E' : static_cast<char16_t>(*c);
    return text;
}

// A formula compiled for one evaluation: it keeps its own items and result,
// so neither the table of compiled formulas nor the book holds it.
class CTransientFormula final : public CFormula {
public:
    CTransientFormula(const std::uint8_t* data, std::uint32_t length, const _st_origin& origin)
        : m_items(data, data + length), m_origin(origin)
    {
    }
    Packed::CArray PackedItems() const override
    {
        return {m_items.data(), static_cast<std::uint32_t>(m_items.size())};
    }
    bool ResultMayStayReference() const override { return true; }
    _st_origin Origin() const override { return m_origin; }
    _st_variant CurrentValue() const override { return result; }
    bool Store(const _st_variant& value) override
    {
        result = value;
        return true;
    }

    _st_variant result;

private:
    std::vector<std::uint8_t> m_items;
    _st_origin m_origin;
};

} // namespace book_cells_detail

// ---- Compiling and evaluating.

namespace book_cells_detail {

// One test each, on the character as an unsigned number: the key is made
// for every formula a sheet is filled with.
inline bool IsLetter(char16_t c) { return static_cast<unsigned>((c | 0x20) - u'a') < 26; }
inline bool IsDigit(char16_t c) { return static_cast<unsigned>(c - u'0') < 10; }

// What may follow a cell's text: a letter, digit, "$", "_" or "." goes on
// with its word, so the text is no cell; ":", "(", "!" or a space asks what
// comes next; anything else (an operator, the end) simply ends the cell.
enum CellFollower : std::uint8_t { kCellEnds, kCellGoesOn, kCellAsksMore };

constexpr std::array<std::uint8_t, 128> kCellFollowers = [] {
    std::array<std::uint8_t, 128> kinds{};
    for (char c = 'A'; c <= 'Z'; ++c) {
        kinds[static_cast<unsigned char>(c)] = kCellGoesOn;
        kinds[static_cast<unsigned char>(c + ('a' - 'A'))] = kCellGoesOn;
    }
    for (char c = '0'; c <= '9'; ++c)
        kinds[static_cast<unsigned char>(c)] = kCellGoesOn;
    for (const char c : std::string_view("$_."))
        kinds[static_cast<unsigned char>(c)] = kCellGoesOn;
    for (const char c : std::string_view(":(! "))
        kinds[static_cast<unsigned char>(c)] = kCellAsksMore;
    return kinds;
}();

// A cell written as A1, $A$1, A$1 or $A1, read straight into the seven
// bytes its key takes: a tag telling which parts "$" fixes, the column in
// two bytes and the row in four, each its distance from the origin unless
// fixed. The bytes lie as the machine orders them: a key is only ever
// compared with keys made by the same process.
struct ShapeCell {
    std::uint64_t word = 0;
    const char16_t* end = nullptr;
    // The row's digits and their number, as written.
    const char16_t* digits = nullptr;
    std::uint32_t row = 0;
    std::uint8_t follower = kCellEnds;
};

constexpr std::uint64_t kShapeCellTag = 'p';
constexpr std::uint64_t kColumnFixedTag = 1;
constexpr std::uint64_t kRowFixedTag = 2;

// The cell at p (before end); false when the letters and digits there make
// no cell: one to three letters and one to seven digits.
inline bool ReadShapeCell(const char16_t* p, const char16_t* end, const _st_origin& origin, ShapeCell& cell)
{
    std::uint64_t tag = kShapeCellTag;
    if (*p == u'$') {
        tag |= kColumnFixedTag;
        ++p;
    }
    // Each run is read to its end and its length checked once: a column
    // or row of a run too long is never used.
    const char16_t* const letters = p;
    std::uint32_t column = 0;
    for (; p < end; ++p) {
        const unsigned letter = static_cast<unsigned>((*p | 0x20) - u'a');
        if (letter >= 26)
            break;
        column = column * 26 + letter + 1;
    }
    if (p - letters > 3)
        return false;
    if (p < end && *p == u'$') {
        tag |= kRowFixedTag;
        ++p;
    }
    const char16_t* const digits = p;
    std::uint32_t row = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - u'0');
        if (digit >= 10)
            break;
        row = row * 10 + digit;
    }
    if (p - digits > 7)
        return false;
    const std::uint8_t follower = p == end ? kCellEnds : *p < 128 ? kCellFollowers[*p] : kCellEnds;
    // No letters or no digits leave a part at 0: one unsigned comparison
    // each refuses it and any part past the sheet.
    if (column - 1 >= 0x4000 || row - 1 >= 0x100000 || follower == kCellGoesOn)
        return false;
    const auto columnPart =
        static_cast<std::uint16_t>(tag & kColumnFixedTag ? column : column - 1 - static_cast<std::uint32_t>(origin.column));
    const auto rowPart =
        static_cast<std::uint32_t>(tag & kRowFixedTag ? row : row - 1 - static_cast<std::uint32_t>(origin.row));
    cell.word = tag | std::uint64_t{columnPart} << 8 | std::uint64_t{rowPart} << 24;
    cell.end = p;
    cell.digits = digits;
    cell.row = row;
    cell.follower = follower;
    return true;
}

// Seven bytes of the word; the eighth is spare (the buffer has room past the
// key).
inline char* PutShapeCell(char* out, const ShapeCell& cell)
{
    std::memcpy(out, &cell.word, sizeof cell.word);
    return out + 7;
}

// A cell put in a key: where its row's digits lie noted when they move
// with the formula.
inline void NoteShapeRow(const ShapeCell& cell, const char16_t* textBegin, CShapeRows* rows)
{
    if (rows == nullptr || (cell.word & kRowFixedTag) != 0)
        return;
    if (rows->count == CShapeRows::kMost) {
        rows->noted = false;
        return;
    }
    rows->at[rows->count] = static_cast<std::uint32_t>(cell.digits - textBegin);
    rows->width[rows->count] = static_cast<std::uint32_t>(cell.end - cell.digits);
    rows->number[rows->count] = cell.row;
    ++rows->count;
}

inline bool SameFixedParts(const ShapeCell& first, const ShapeCell& last)
{
    return ((first.word ^ last.word) & (kColumnFixedTag | kRowFixedTag)) == 0;
}

inline bool IsWordCharacter(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'.' || c == u'_'; }

// What a character of a formula's text does to its shape key, read from one
// table: the key is made for every formula a sheet is filled with.
enum ShapeCharacter : std::uint8_t { kShapeRefused, kShapeOperator, kShapeNumber, kShapeWord };

constexpr std::array<std::uint8_t, 128> kShapeCharacters = [] {
    std::array<std::uint8_t, 128> kinds{};
    for (const char c : std::string_view("=+-*/^&<>(), "))
        kinds[static_cast<unsigned char>(c)] = kShapeOperator;
    for (char c = '0'; c <= '9'; ++c)
        kinds[static_cast<unsigned char>(c)] = kShapeNumber;
    kinds['.'] = kShapeNumber;
    for (char c = 'A'; c <= 'Z'; ++c) {
        kinds[static_cast<unsigned char>(c)] = kShapeWord;
        kinds[static_cast<unsigned char>(c + ('a' - 'A'))] = kShapeWord;
    }
    kinds['$'] = kShapeWord;
    return kinds;
}();

inline std::uint8_t ShapeCharacterOf(char16_t c) { return c < 128 ? kShapeCharacters[c] : kShapeRefused; }

// The key's hash, eight bytes at a time: the key is followed by zeros up to
// its last whole word.
inline std::size_t ShapeKeyHash(const char* key, std::size_t length)
{
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = length * multiplier;
    for (std::size_t at = 0; at < length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, key + at, sizeof word);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 31;
    }
    hash *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// A built-in function's name and its bracket at p, put as a tag, the name
// and the bracket: it means the same function everywhere. A name the
// registry lacks (a macro's, say) may not. The key's new end, or null when
// no function's name and bracket are there. Out of line, and the key's end
// passed by value: most words are cells, and neither the name's look-up nor
// an end kept in memory should weigh on the loop that reads them.
[[gnu::noinline]] char* PutShapeFunction(const char16_t* p, const char16_t* end,
                                         const FunctionFactory::CRegistry* functions, char* out)
{
    const char16_t* k = p;
    while (k < end && IsWordCharacter(*k))
        ++k;
    if (k >= end || *k != u'(')
        return nullptr;
    if (functions) {
        const std::string name(p, k);
        if (functions->FindFunctionID(name) == Utils::Invalid<uint16_t>)
            return nullptr;
    }
    *out++ = 'F';
    for (; p < k; ++p)
        *out++ = static_cast<char>(*p);
    *out++ = '(';
    return out;
}

// The text of a formula made only of cells, areas of two cells, plain
// numbers, operators, built-in functions, brackets, commas and spaces, with
// each cell written as its distance from the origin (or its own position
// where "$" fixes it): formulas copied down or across a sheet share one key.
// False for any other formula: names, other functions, text and sheets can
// mean other things in other places or at other times. An area whose corners
// are fixed differently is refused too: copied elsewhere its corners may
// change places, and the compiled area with them. Without a registry the
// function names go in unchecked: a key made so only finds shapes stored
// under a key made with it, whose names were checked then. The key is made
// at the start of the buffer, which only grows; its hash comes with it.
// Given rows, the row numbers that move with the formula are noted there.
bool FormulaShapeKey(std::u16string_view text, const _st_origin& origin, const FunctionFactory::CRegistry* functions,
                     std::string& buffer, std::string_view& key, std::size_t& hash, CShapeRows* rows = nullptr)
{
    // A cell of at least two characters becomes seven bytes and a spare one
    // (a tag and a fixed-width number for each part), a function name and
    // its bracket a tag more, anything else one byte per character: with the
    // sheet's two bytes and the hash's last word the key never outgrows this.
    const size_t n = text.size();
    if (buffer.size() < 10 + 5 * n)
        buffer.resize(10 + 5 * n);
    char* const begin = buffer.data();
    char* out = begin;
    *out++ = static_cast<char>(origin.sheet & 0xFF);
    *out++ = static_cast<char>(origin.sheet >> 8);
    const char16_t* const textBegin = text.data();
    const char16_t* const end = textBegin + n;
    const char16_t* p = textBegin;
    while (p < end) {
        const char16_t c = *p;
        const std::uint8_t kind = ShapeCharacterOf(c);
        if (kind == kShapeOperator) {
            *out++ = static_cast<char>(c);
            ++p;
            continue;
        }
        if (kind == kShapeNumber) {
            do
                *out++ = static_cast<char>(*p++);
            while (p < end && ShapeCharacterOf(*p) == kShapeNumber);
            if (p < end && ShapeCharacterOf(*p) == kShapeWord)
                return false;  // an exponent, or digits running into letters
            continue;
        }
        if (kind != kShapeWord)
            return false;
        // Most words are cells: one read decides, and only a cell followed
        // by a bracket (LOG10, say) may be a function's name after all. A
        // cell's letters and digits end where its word does, unless a "$"
        // splits them, and then no bracket follows the word.
        ShapeCell first;
        const bool isCell = ReadShapeCell(p, end, origin, first);
        // Most cells end at an operator or the end of the text.
        if (isCell && first.follower == kCellEnds) {
            out = PutShapeCell(out, first);
            NoteShapeRow(first, textBegin, rows);
            p = first.end;
            continue;
        }
        if (c != u'$' && (!isCell || (first.end < end && *first.end == u'('))) {
            if (char* const after = PutShapeFunction(p, end, functions, out)) {
                // The name went in a byte a character, after its tag.
                p += (after - out) - 1;
                out = after;
                continue;
            }
        }
        if (!isCell)
            return false;
        const char16_t* k = first.end;
        out = PutShapeCell(out, first);
        NoteShapeRow(first, textBegin, rows);
        if (k < end && *k == u':') {
            ShapeCell last;
            if (k + 1 == end || !ReadShapeCell(k + 1, end, origin, last) || !SameFixedParts(first, last))
                return false;
            *out++ = ':';
            out = PutShapeCell(out, last);
            NoteShapeRow(last, textBegin, rows);
            k = last.end;
        }
        const char16_t* next = k;
        while (next < end && *next == u' ')
            ++next;
        // A function's name, a sheet, or a third corner.
        if (next < end && (*next == u'(' || *next == u'!' || *next == u':'))
            return false;
        p = k;
    }
    // Zeros up to the last whole word, which the hash and the comparison
    // read whole.
    std::memset(out, 0, 8);
    key = std::string_view(begin, static_cast<size_t>(out - begin));
    hash = ShapeKeyHash(begin, key.size());
    return true;
}

} // namespace book_cells_detail

namespace book_cells_detail {

// A key made by FormulaShapeKey against one kept in a shape, both read a
// word at a time: each is followed by zeros up to its last whole word.
inline bool SameShapeKey(std::string_view made, const std::string& kept, std::uint32_t keptLength)
{
    if (made.size() != keptLength)
        return false;
    for (std::size_t at = 0; at < made.size(); at += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, made.data() + at, sizeof x);
        std::memcpy(&y, kept.data() + at, sizeof y);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace book_cells_detail

std::uint32_t CBookImpl::CompileFormula(const _st_origin& origin, std::u16string_view text, bool makeRelative,
                                        std::uint16_t& flags)
{
    // A formula of the same shape as one compiled before, relative to its own
    // cell, compiles to the same items: filling a sheet with copies of a
    // formula compiles it once.
    std::string_view key;
    std::size_t hash = 0;
    bool keyed = false;
    if (makeRelative && origin.IsValid() && origin.row >= 0 && origin.column >= 0 &&
        !(m_parser && m_parser->HasCellLikeNames())) {
        keyed = KeyOfCopy(origin, text, key, hash);
        if (!keyed) {
            CShapeRows rows;
            keyed = book_cells_detail::FormulaShapeKey(text, origin, nullptr, m_shapeKey, key, hash, &rows);
            // A text without moving rows has no copies but itself.
            if (keyed && rows.noted && rows.count != 0) {
                CKeyedText& kept = m_keyedTexts[origin.column & 7];
                kept.text.assign(text);
                kept.fixed.assign(text.size(), u'\xFFFF');
                for (std::uint32_t k = 0; k < rows.count; ++k)
                    std::fill_n(kept.fixed.begin() + rows.at[k], rows.width[k], u'\0');
                // With the zeros that follow the key in the buffer.
                kept.key.assign(key.data(), key.size() + 8);
                kept.keyLength = static_cast<std::uint32_t>(key.size());
                kept.hash = hash;
                kept.sheet = origin.sheet;
                kept.row = origin.row;
                kept.column = origin.column;
                kept.rows = rows;
            }
        }
    }
    if (keyed && !m_compiledShapes.empty()) {
        CCompiledShape& shape = m_compiledShapes[hash & (m_compiledShapes.size() - 1)];
        if (shape.hash == hash && book_cells_detail::SameShapeKey(key, shape.key, shape.keyLength)) {
            // The entry may have been freed (and its identifier reused)
            // since: then the text is compiled again.
            if (m_formulas.RetainKept(shape.identifier, shape.generation)) {
                flags = shape.flags;
                return shape.identifier;
            }
            shape.key.clear();
            shape.keyLength = 0;
        }
    }
    return CompileFormulaText(origin, text, makeRelative, keyed, hash, flags);
}

bool CBookImpl::KeyOfCopy(const _st_origin& origin, std::u16string_view text, std::string_view& key,
                          std::size_t& hash) const
{
    // The key of a copy is what the kept text's would be with its moving row
    // numbers moved: everything else in the texts must agree, and each row
    // the copy writes must have moved with it (and be on the sheet).
    const CKeyedText& kept = m_keyedTexts[origin.column & 7];
    if (kept.column != origin.column || kept.sheet != origin.sheet || kept.text.size() != text.size())
        return false;
    const char16_t* const written = text.data();
    const char16_t* const held = kept.text.data();
    const char16_t* const fixed = kept.fixed.data();
    // Four characters at a time, the moving rows masked out.
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t a;
        std::uint64_t b;
        std::uint64_t mask;
        std::memcpy(&a, written + i, sizeof a);
        std::memcpy(&b, held + i, sizeof b);
        std::memcpy(&mask, fixed + i, sizeof mask);
        if (((a ^ b) & mask) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (((written[i] ^ held[i]) & fixed[i]) != 0)
            return false;
    const std::int64_t moved = std::int64_t{origin.row} - kept.row;
    for (std::uint32_t k = 0; k < kept.rows.count; ++k) {
        const std::uint32_t at = kept.rows.at[k];
        const std::uint32_t past = at + kept.rows.width[k];
        std::uint32_t number = 0;
        for (std::uint32_t d = at; d < past; ++d) {
            const auto digit = static_cast<std::uint32_t>(written[d] - u'0');
            if (digit >= 10)
                return false;
            number = number * 10 + digit;
        }
        if (number - 1 >= 0x100000 || std::int64_t{number} != std::int64_t{kept.rows.number[k]} + moved)
            return false;
    }
    key = std::string_view(kept.key.data(), kept.keyLength);
    hash = kept.hash;
    return true;
}

std::uint32_t CBookImpl::CompileFormulaText(const _st_origin& origin, std::u16string_view text, bool makeRelative,
                                            bool keyed, std::size_t hash, std::uint16_t& flags)
{
    const std::string utf8 = Utils::ToUtf8(text);
    FormulaCompiler::CCompiled out;
    m_compiler->Compile(origin, Utils::CStringRef(utf8), out, makeRelative);
    if (out.length == 0)
        return CPackedFormulaTable::NoFormula;
    flags = static_cast<std::uint16_t>(out.flags & CFormula::CompilerFlags);
    const std::uint32_t identifier = m_formulas.Intern(out.data, out.length);
    if (!m_ready && !m_keepingDecided)
        m_loadedTexts.insert(m_formulas.Lookup(identifier).data);
    // Stored only once its function names are known to be built in (the
    // same key comes out when they are).
    std::string_view key;
    std::size_t checkedHash = 0;
    if (keyed && book_cells_detail::FormulaShapeKey(text, origin, &Registry(), m_shapeKey, key, checkedHash) &&
        checkedHash == hash) {
        CCompiledShape& shape = ShapeSlotFor(hash);
        shape.key.assign(key);
        shape.key.resize((key.size() + 7) & ~std::size_t{7}, '\0');
        shape.keyLength = static_cast<std::uint32_t>(key.size());
        shape.hash = hash;
        shape.identifier = identifier;
        shape.flags = flags;
        shape.generation = m_formulas.Generation(identifier);
    }
    return identifier;
}

CBookImpl::CCompiledShape& CBookImpl::ShapeSlotFor(std::size_t hash)
{
    if (m_compiledShapes.empty())
        m_compiledShapes.resize(kFirstShapeSlots);
    const CCompiledShape& taken = m_compiledShapes[hash & (m_compiledShapes.size() - 1)];
    if (!taken.key.empty() && taken.hash != hash && m_compiledShapes.size() < kMostShapeSlots) {
        std::vector<CCompiledShape> grown(m_compiledShapes.size() * 2);
        for (CCompiledShape& shape : m_compiledShapes)
            if (!shape.key.empty())
                grown[shape.hash & (grown.size() - 1)] = std::move(shape);
        m_compiledShapes.swap(grown);
    }
    // The shape in the slot before gives way.
    return m_compiledShapes[hash & (m_compiledShapes.size() - 1)];
}

void CBookImpl::EvaluateFormulaAt(CFormula& formula, const _st_origin& origin, _st_point offset,
                                  const _st_origin* home)
{
    const Packed::CArray packed = formula.PackedItems();
    if (packed.length == 0)
        return;
    const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, origin);
    CalculationTree::ResolveRelativeReferences(unpacked.items, unpacked.count, origin);
    if (offset.row != 0 || offset.column != 0)
        for (uint16_t i = 0; i < unpacked.count; ++i)
            if (_st_ref* ref = unpacked.items[i].value.GetRef())
                CalculationTree::OffsetReference(*ref, offset.row, offset.column);
    CCalculationEngine::CCallContext context(*m_engine);
    context.Prepare(formula);
    const _st_origin at = home ? *home : origin;
    if (at.IsValid()) {
        context.home = _st_ref(at);
        context.currentCell = _st_point(at.row, at.column);
    }
    m_engine->Interpret(formula, unpacked.items, unpacked.count, context);
}

bool CBookImpl::EvaluateText(std::u16string_view text, std::uint16_t sheet, _st_variant& result)
{
    const _st_origin origin(sheet, 0, 0);
    const std::string utf8 = "=" + Utils::ToUtf8(text);
    FormulaCompiler::CCompiled out;
    {
        const bool saved = m_noNewNames;
        m_noNewNames = true;
        struct CRestore {
            bool& flag;
            bool value;
            ~CRestore() { flag = value; }
        } restore{m_noNewNames, saved};
        m_compiler->Compile(origin, Utils::CStringRef(utf8), out, true);
    }
    if (out.length == 0)
        return false;
    book_cells_detail::CTransientFormula formula(out.data, out.length, origin);
    formula.state = static_cast<std::uint16_t>((formula.state & CFormula::StateMask) | (out.flags & CFormula::CompilerFlags));
    EvaluateFormulaAt(formula, origin, _st_point(0, 0));
    result = formula.result;
    // A name given whole reads as a formula using it at the origin reads
    // it: its value there, or the reference it stands for there (a name
    // with relative parts counts them from the origin, as in any text).
    if (const _st_ref* named = result.GetRef(); named && named->IsName() && named->book == _st_ref::ThisBook) {
        CCalculationEngine::CCallContext context(*m_engine);
        context.Prepare(formula);
        _st_variant scratch;
        context.result = &scratch;
        for (int hop = 0; hop < FunctionFactory::kMaxNameHops && named && named->IsName(); ++hop) {
            result = context.ReferenceValue(*named);
            named = result.GetRef();
        }
        if (named && named->IsName())
            result = Spreadsheet::ErrorRef;
    }
    return true;
}

bool CBookImpl::EvaluateCondition(Spreadsheet::Condition& condition, const _st_variant& value)
{
    auto* compiled = dynamic_cast<CConditionImpl*>(&condition);
    if (!compiled)
        return false;
    if (compiled->items.empty() && !condition.formula.empty()) {
        std::u16string_view text = condition.formula;
        static constexpr std::pair<std::u16string_view, std::uint8_t> prefixes[] = {
            {u"<>", CConditionImpl::NotEqual}, {u"<=", CConditionImpl::LessEqual}, {u">=", CConditionImpl::GreaterEqual},
            {u"=", CConditionImpl::Equal},     {u"<", CConditionImpl::Less},       {u">", CConditionImpl::Greater},
        };
        std::uint8_t code = CConditionImpl::None;
        for (const auto& [prefix, comparison] : prefixes)
            if (text.starts_with(prefix)) {
                code = comparison;
                text.remove_prefix(prefix.size());
                break;
            }
        // A condition keeps its own items: it belongs to a number format,
        // which any book may use, not to this book's table.
        const std::string utf8 = Utils::ToUtf8(u"=" + std::u16string(text));
        FormulaCompiler::CCompiled out;
        m_compiler->Compile({}, Utils::CStringRef(utf8), out, true);
        compiled->items.assign(out.data, out.data + out.length);
        compiled->comparison = out.length == 0 ? static_cast<std::uint8_t>(CConditionImpl::None) : code;
        compiled->state = static_cast<std::uint16_t>((compiled->state & CFormula::StateMask) |
                                                     (out.flags & CFormula::CompilerFlags));
    }
    if (compiled->items.empty())
        return false;
    EvaluateFormulaAt(*compiled, {}, _st_point(0, 0));
    const _st_variant& result = compiled->result;
    switch (compiled->comparison) {
    case CConditionImpl::Equal: return value == result;
    case CConditionImpl::NotEqual: return !(value == result);
    case CConditionImpl::Less: return value < result;
    case CConditionImpl::LessEqual: return value <= result;
    case CConditionImpl::Greater: return result < value;
    case CConditionImpl::GreaterEqual: return result <= value;
    default: return result.Type() == VariantType::Boolean && result.ToBool();
    }
}

// ---- Cells.

const _st_variant* CBookImpl::CellValueAt(const _st_address& address) const
{
    Spreadsheet::Datasheet* sheet = book_cells_detail::DatasheetAt(m_book, address.sheet);
    const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(address.point.row, address.point.column) : nullptr;
    return cell ? &cell->Value() : nullptr;
}

void CBookImpl::KeepCellSheet(uint16_t sheet, const Spreadsheet::Sheet* found) const
{
    Spreadsheet::Datasheet* datasheet = book_cells_detail::DatasheetAt(m_book, sheet);
    m_cellSheet = {sheet, found, datasheet, datasheet && datasheet->Cast(CWorkbookCells::TypeId()) != nullptr};
}

const _st_variant& CBookImpl::CellValue(const CalculationEngine::ICell& cell) const
{
    return static_cast<const CCell&>(cell).Value();
}

CFormula* CBookImpl::CellFormula(const CalculationEngine::ICell& cell) const
{
    return static_cast<const CCell&>(cell).Formula();
}

_st_address CBookImpl::CellAddress(const CalculationEngine::ICell& cell) const
{
    return static_cast<const CCell&>(cell).Address();
}

const _st_variant* CBookImpl::PlainValueAt(const CalculationEngine::ICell& cell, const _st_address& address) const
{
    const CCell& own = static_cast<const CCell&>(cell);
    return own.Formula() == nullptr && own.Address() == address ? &own.Value() : nullptr;
}

CalculationEngine::ICell* CBookImpl::CellAt(uint16_t sheet, int32_t row, int32_t column) const
{
    const Spreadsheet::Sheet* found = m_book.GetSheets().Item(sheet);
    if (sheet != m_cellSheet.index || found != m_cellSheet.sheet)
        KeepCellSheet(sheet, found);
    Spreadsheet::Datasheet* datasheet = m_cellSheet.datasheet;
    if (!datasheet)
        return nullptr;
    Spreadsheet::Cell* cell = datasheet->FindCell(row, column);
    if (m_cellSheet.ownCells)
        return static_cast<CCell*>(cell);
    return book_cells_detail::AsWorkbookCell(cell);
}

void CBookImpl::CellsInRow(uint16_t sheet, int32_t row, const int32_t* columns, size_t count,
                           CalculationEngine::ICell** cells) const
{
    const Spreadsheet::Sheet* found = m_book.GetSheets().Item(sheet);
    if (sheet != m_cellSheet.index || found != m_cellSheet.sheet)
        KeepCellSheet(sheet, found);
    Spreadsheet::Datasheet* datasheet = m_cellSheet.datasheet;
    const Spreadsheet::Row* rowObject = datasheet ? datasheet->FindRow(row) : nullptr;
    const bool ownCells = m_cellSheet.ownCells;
    for (size_t k = 0; k < count; ++k) {
        Spreadsheet::Cell* cell = rowObject ? datasheet->FindCell(rowObject, columns[k]) : nullptr;
        cells[k] = ownCells ? static_cast<CCell*>(cell) : book_cells_detail::AsWorkbookCell(cell);
    }
}

void CBookImpl::ForEachCellIn(const _st_ref& area, const std::function<void(CalculationEngine::ICell&)>& visit) const
{
    Spreadsheet::Datasheet* sheet = book_cells_detail::DatasheetAt(m_book, area.sheet);
    if (!sheet || !area.IsArea())
        return;
    const _st_range range = area.range.Intersection(sheet->UsedRange().range);
    if (!range.IsValid() || !sheet->UsedRange().range.IsValid())
        return;
    sheet->ForEachCellOfArea(range, [&](Spreadsheet::Cell& cell) {
        if (CCell* own = book_cells_detail::AsWorkbookCell(&cell))
            visit(*own);
    });
}

bool CBookImpl::WalkCellsIn(const _st_ref& area, FunctionFactory::CFunctionRef<bool(CalculationEngine::ICell&)> visit) const
{
    Spreadsheet::Datasheet* sheet = book_cells_detail::DatasheetAt(m_book, area.sheet);
    if (!sheet || !area.IsArea())
        return true;
    const _st_range range = area.range.Intersection(sheet->UsedRange().range);
    if (!range.IsValid() || !sheet->UsedRange().range.IsValid())
        return true;
    return sheet->ForEachCellOfArea(range, [&](Spreadsheet::Cell& cell) {
        CCell* own = book_cells_detail::AsWorkbookCell(&cell);
        return own == nullptr || visit(*own);
    });
}

// ---- Defined names.

Spreadsheet::DefinedName* CBookImpl::NameById(std::uint16_t identifier) const
{
    // The parser follows every name of the book and its sheets.
    if (m_parser)
        return m_parser->NameById(identifier);
    if (Spreadsheet::DefinedName* name = m_book.GetNames().ItemById(identifier))
        return name;
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (uint32_t i = 0; i < sheets.Count(); ++i)
        if (Spreadsheet::DefinedName* name = sheets.Item(i)->GetNames().ItemById(identifier))
            return name;
    return nullptr;
}

_st_variant CBookImpl::NameValue(uint16_t nameIndex) const
{
    // A name may only name another; a chain that loops gives #NAME?.
    for (int depth = 0; depth < 32; ++depth) {
        const Spreadsheet::DefinedName* name = NameById(nameIndex);
        if (!name)
            break;
        const _st_ref* ref = name->Value().GetRef();
        if (!ref || !ref->IsName())
            return name->Value();
        nameIndex = ref->sheet;
    }
    return Spreadsheet::ErrorName;
}

CFormula* CBookImpl::NameFormula(uint16_t nameIndex) const
{
    auto* name = dynamic_cast<CName<Spreadsheet::DefinedName>*>(NameById(nameIndex));
    return name && name->FormulaIndex() != Spreadsheet::DefinedName::NoFormula ? name : nullptr;
}

uint16_t CBookImpl::NameSheet(uint16_t nameIndex) const
{
    if (m_parser) {
        const Spreadsheet::DefinedName* name = m_parser->NameById(nameIndex);
        const Spreadsheet::Names* owner = name ? name->Owner() : nullptr;
        return owner && owner->SheetIndex() != Spreadsheet::Names::BookScope ? static_cast<uint16_t>(owner->SheetIndex())
                                                                            : _st_ref::NoSheet;
    }
    if (m_book.GetNames().ItemById(nameIndex))
        return _st_ref::NoSheet;
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (uint32_t i = 0; i < sheets.Count(); ++i)
        if (sheets.Item(i)->GetNames().ItemById(nameIndex))
            return sheets.Item(i)->SheetIndex();
    return _st_ref::NoSheet;
}

void CBookImpl::ForEachNameFormula(const std::function<void(CFormula&)>& visit) const
{
    auto visitAll = [&](const Spreadsheet::Names& names) {
        for (const auto& [id, name] : names.Items())
            if (CFormula* formula = NameFormula(id))
                visit(*formula);
    };
    visitAll(m_book.GetNames());
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (uint32_t i = 0; i < sheets.Count(); ++i)
        visitAll(sheets.Item(i)->GetNames());
}

uint16_t CBookImpl::DefineUnknownName(std::u16string_view text)
{
    if (const Spreadsheet::DefinedName* existing = m_book.GetNames().Find(text))
        return existing->Identifier();
    if (m_noNewNames || !Spreadsheet::DefinedNameProblem(text).empty())
        return Utils::Invalid<uint16_t>;
    const std::uint16_t identifier = m_book.NewNameId();
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateDefinedName(identifier));
    name->SetName(std::u16string(text));
    name->SetValue(Spreadsheet::ErrorName);
    if (auto* layered = dynamic_cast<CName<Spreadsheet::DefinedName>*>(name.Get())) {
        layered->SetPlaceholder(true);
        layered->MarkPlaceholder();
    }
    m_book.GetNames().Add(name);
    return identifier;
}

_st_ref CBookImpl::ResolveReference(const _st_ref& ref, const _st_ref& home) const
{
    return SpreadsheetExtractors::ResolveReference(&m_book, ref, home);
}

// ---- Texts.

std::u16string CBookImpl::CellFormulaTextOf(const Spreadsheet::Cell& cell, bool forFile) const
{
    if (cell.GetFlags() & Spreadsheet::Cell::ArrayMember) {
        Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
        const Spreadsheet::ArrayFormula* array = sheet ? sheet->GetArrayFormulas().OfCell(cell) : nullptr;
        return array ? ArrayFormulaTextOf(*array, forFile) : std::u16string();
    }
    const auto* formula = static_cast<const CFormula*>(cell.Cast(CFormula::TypeId()));
    return formula && cell.FormulaIndex() != Spreadsheet::Cell::NoIndex ? FormulaTextOf(*formula, forFile)
                                                                        : std::u16string();
}

std::u16string CBookImpl::ArrayFormulaTextOf(const Spreadsheet::ArrayFormula& formula, bool forFile) const
{
    const auto* compiled = dynamic_cast<const CFormula*>(&formula);
    return compiled ? FormulaTextOf(*compiled, forFile) : std::u16string();
}

std::u16string CBookImpl::NameFormulaText(const Spreadsheet::DefinedName& name, bool forFile) const
{
    const auto* compiled = dynamic_cast<const CFormula*>(&name);
    if (compiled && name.FormulaIndex() != Spreadsheet::DefinedName::NoFormula)
        return FormulaTextOf(*compiled, forFile);
    // A formula the book keeps uncomputed is shown and written as the file
    // gave it.
    return name.UnreadFormula().empty() ? std::u16string() : u"=" + name.UnreadFormula();
}

std::u16string CBookImpl::NameFileText(const Spreadsheet::DefinedName& name) const
{
    std::u16string text = NameFormulaText(name, true);
    if (!text.empty())
        return text;
    const auto* layered = dynamic_cast<const CName<Spreadsheet::DefinedName>*>(&name);
    const _st_variant& value = name.Value();
    const bool constant = value.Type() == VariantType::Number || value.IsString() ||
                          value.Type() == VariantType::Boolean || value.IsError();
    if (!constant || (layered && layered->IsPlaceholder()))
        return text;
    return u"=" + FormulaCompiler::ConstantFormulaText(value);
}

std::u16string CBookImpl::CellEditText(const Spreadsheet::Cell& cell) const
{
    if (cell.GetFlags() & Spreadsheet::Cell::ArrayMember) {
        const std::u16string text = CellFormulaTextOf(cell);
        return text.empty() ? text : u"{" + text + u"}";
    }
    if (cell.HasFormula())
        return CellFormulaTextOf(cell);
    const Spreadsheet::Style* style = m_book.Styles().Item(cell.StyleIndex());
    const std::uint16_t numberFormat = style ? style->numFmt : 0;
    std::u16string text;
    m_book.FormatValue(text, numberFormat == Spreadsheet::Style::None ? 0 : numberFormat, cell.Value());
    // Confirming the edit unchanged must not change the value: a number whose
    // shown text reads back as another number is edited in its exact form.
    if (cell.Value().IsNumber()) {
        _st_variant readBack;
        std::uint16_t format = 0xFFFF;
        Utils::ParseValue(readBack, text, format, Utils::DateSystemOffset(m_book.UsesDate1904()));
        const double number = cell.Value().ToDouble();
        if (!readBack.IsNumber() || readBack.ToDouble() != number)
            return book_cells_detail::ExactNumberText(number);
    }
    return text;
}

} // namespace WbLib
