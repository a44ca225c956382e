#include "views/FormulaLexems.h"

#include "formula/Parser.h"
#include "foundation/Console.h"
#include "foundation/StringRef.h"
#include "model/Book.h"
#include "workbook/BookImpl.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

// UTF-8 of the text with, for every byte offset, the index of the character
// (UTF-16 unit) it belongs to; one entry more for the end. Unpaired
// surrogates become U+FFFD, one character each, so positions stay exact.
struct CUtf8Text {
    std::string bytes;
    std::vector<std::uint32_t> characterAt;

    explicit CUtf8Text(std::u16string_view text)
    {
        bytes.reserve(text.size() * 3);
        characterAt.reserve(text.size() * 3 + 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto first = static_cast<std::uint32_t>(i);
            char32_t c = text[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            const std::size_t before = bytes.size();
            if (c < 0x80) {
                bytes += static_cast<char>(c);
            } else if (c < 0x800) {
                bytes += static_cast<char>(0xC0 | (c >> 6));
                bytes += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                bytes += static_cast<char>(0xE0 | (c >> 12));
                bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                bytes += static_cast<char>(0xF0 | (c >> 18));
                bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (c & 0x3F));
            }
            characterAt.insert(characterAt.end(), bytes.size() - before, first);
        }
        characterAt.push_back(static_cast<std::uint32_t>(text.size()));
    }
};

// Records where each parsed item stands. The hooks of operator application,
// arguments and the spaces inside array constants add nothing.
class CLexemParser : public FormulaParser::CParser {
public:
    CLexemParser(const FormulaParser::IParserBook* book, const CUtf8Text& utf8, std::u16string_view text,
                 std::deque<_st_ref>& references, std::vector<FormulaEditor::CLexem>& lexems)
        : CParser(book), m_utf8(utf8), m_text(text), m_references(references), m_lexems(lexems)
    {
    }

protected:
    void OperatorLexem(const FormulaParser::CLexem& lexem) override { Add(lexem.text); }
    void CloseBracket(const FormulaParser::CLexem& lexem) override { Add(lexem.text); }
    void ArrayConstant(std::string_view span, const _st_variant&) override { Add(span); }
    void Reference(const FormulaParser::CLexem& lexem, const _st_ref& reference) override
    {
        auto found = std::find(m_references.begin(), m_references.end(), reference);
        const auto index = static_cast<std::uint32_t>(found - m_references.begin());
        if (found == m_references.end())
            m_references.push_back(reference);
        Add(lexem.text, index);
    }
    void Name(const FormulaParser::CLexem& lexem) override { Add(lexem.text); }
    void FunctionName(const FormulaParser::CLexem& lexem) override { Add(lexem.text); }
    void Constant(const FormulaParser::CLexem& lexem, const _st_variant&) override { Add(lexem.text); }
    void PunctuationLexem(const FormulaParser::CLexem& lexem) override { Add(lexem.text); }
    // Line breaks get lexems of their own (CR with the LF after it), so the
    // layout can break the line there.
    void SpaceLexem(const FormulaParser::CLexem& lexem) override
    {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        if (!Span(lexem.text, start, end))
            return;
        std::uint32_t run = start;
        for (std::uint32_t i = start; i < end; ++i) {
            if (m_text[i] != u'\r')
                continue;
            if (run < i)
                Push(run, i - run);
            const std::uint32_t length = i + 1 < end ? 2 : 1;
            Push(i, length);
            i += length - 1;
            run = i + 1;
        }
        if (run < end)
            Push(run, end - run);
    }

private:
    // The characters [start, end) of a piece of the parsed bytes; false for
    // a piece outside them (the parser hands out views into its text only).
    bool Span(std::string_view piece, std::uint32_t& start, std::uint32_t& end) const
    {
        const char* base = m_utf8.bytes.data();
        if (piece.empty() || piece.data() < base || piece.data() + piece.size() > base + m_utf8.bytes.size())
            return false;
        const auto offset = static_cast<std::size_t>(piece.data() - base);
        start = m_utf8.characterAt[offset];
        end = m_utf8.characterAt[offset + piece.size()];
        return start < end;
    }
    void Add(std::string_view piece, std::uint32_t reference = FormulaEditor::CLexem::NoReference)
    {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        if (Span(piece, start, end))
            Push(start, end - start, reference);
    }
    void Push(std::uint32_t start, std::uint32_t length, std::uint32_t reference = FormulaEditor::CLexem::NoReference)
    {
        m_lexems.push_back({start, length, 0, reference});
    }

    const CUtf8Text& m_utf8;
    std::u16string_view m_text;
    std::deque<_st_ref>& m_references;
    std::vector<FormulaEditor::CLexem>& m_lexems;
};

const FormulaParser::IParserBook* ParserBookOf(const Spreadsheet::Book* book)
{
    if (!book)
        return nullptr;
    return static_cast<const WbLib::CBookImpl*>(book->Cast(WbLib::CBookImpl::TypeId()));
}

// The book's references, with a console of its own: a formula being typed is
// incomplete at most keys, and its syntax errors would fill the book's
// console (which takes no more once full) and crowd out the diagnostics
// written there later, the reason a committed formula is refused among them.
class CLexemParserBook : public FormulaParser::IParserBook {
public:
    explicit CLexemParserBook(const FormulaParser::IParserBook* book) : m_book(book) {}
    _st_ref ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const override
    {
        return m_book->ReferenceFromText(text, defaultSheet);
    }
    _st_ref ReferenceFromText(Utils::CStringRef text) const override { return m_book->ReferenceFromText(text); }
    _st_ref ReferenceInFormula(Utils::CStringRef text, const _st_origin& origin) const override
    {
        return m_book->ReferenceInFormula(text, origin);
    }
    Spreadsheet::Console* GetConsole() const override { return &m_console; }

private:
    const FormulaParser::IParserBook* m_book;
    mutable Spreadsheet::Console m_console;
};

// Keeps the lexems in text order without overlaps, whatever order the
// hooks reported them in: a lexem starting inside the previous one is dropped.
void OrderLexems(std::vector<FormulaEditor::CLexem>& lexems, std::size_t from)
{
    std::stable_sort(lexems.begin() + static_cast<std::ptrdiff_t>(from), lexems.end(),
                     [](const FormulaEditor::CLexem& a, const FormulaEditor::CLexem& b) { return a.start < b.start; });
    std::size_t kept = from;
    for (std::size_t i = from; i < lexems.size(); ++i) {
        if (kept > from && lexems[i].start < lexems[kept - 1].End())
            continue;
        lexems[kept++] = lexems[i];
    }
    lexems.resize(kept);
}

} // namespace

void FormulaEditor::Compile(const Spreadsheet::Book* book, std::u16string_view text, const _st_ref& origin,
                            std::deque<_st_ref>& references, std::vector<CLexem>& lexems)
{
    if (text.empty())
        return;
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::size_t first = lexems.size();
    if (text[0] != u'=' && text[0] != u'{') {
        lexems.push_back({0, length, 0, CLexem::NoReference});
        return;
    }
    const bool braced = text[0] == u'{';
    std::uint32_t k = 0;
    if (braced)
        lexems.push_back({k++, 1, 0, CLexem::NoReference});
    if (k < length && text[k] == u'=') {
        lexems.push_back({k++, 1, 0, CLexem::NoReference});
        // The whole text is parsed, however long.
        const CUtf8Text utf8(text);
        std::size_t from = 0;
        while (from < utf8.bytes.size() && utf8.characterAt[from] < k)
            ++from;
        // A closing brace is the array formula's, not the parser's.
        const bool closed = braced && length - 1 >= k && text[length - 1] == u'}';
        const std::size_t parsedEnd = closed ? static_cast<std::size_t>(
                                                   std::lower_bound(utf8.characterAt.begin(), utf8.characterAt.end(),
                                                                    length - 1) -
                                                   utf8.characterAt.begin())
                                             : utf8.bytes.size();
        const FormulaParser::IParserBook* parserBook = ParserBookOf(book);
        std::optional<CLexemParserBook> quiet;
        if (parserBook)
            quiet.emplace(parserBook);
        CLexemParser parser(quiet ? &*quiet : nullptr, utf8, text, references, lexems);
        if (parsedEnd > from && parsedEnd - from <= 0x7FFFFFFF) {
            const std::string_view parsed(utf8.bytes.data() + from, parsedEnd - from);
            parser.ProcessFormula(Utils::CStringRef(parsed), _st_origin(origin));
        }
        OrderLexems(lexems, first + 1 + (braced ? 1 : 0));
        if (closed) {
            // Text the parser skipped before the brace stays visible.
            if (lexems.back().End() < length - 1) {
                const std::uint32_t end = lexems.back().End();
                lexems.push_back({end, length - 1 - end, 0, CLexem::NoReference});
            }
            lexems.push_back({length - 1, 1, 0, CLexem::NoReference});
        }
    }
    if (lexems.size() > first && lexems.back().End() < length) {
        const std::uint32_t end = lexems.back().End();
        lexems.push_back({end, length - end, 0, CLexem::NoReference});
    }
}
