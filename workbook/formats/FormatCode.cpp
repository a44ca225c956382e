/*
 * Turns the text of a number format code into sections that each hold a parsed date, general or
 * number format, and supplies the codes of built-in ids. ParseFormat cuts the code at its
 * semicolons and hands each piece to ParseSection, which takes off the leading bracket groups,
 * classifies the rest and picks the reader for it. The date test comes first, because a date body
 * may hold digit placeholders too. Both parsers make one pass over the characters, keep their
 * state in members and revise earlier readings once later characters settle them, so an instance
 * serves one body.
 */
#include "workbook/formats/FormatCode.h"

#include "foundation/CharCase.h"
#include "foundation/NumberText.h"
#include "model/Application.h"
#include "model/Expressions.h"
#include "model/Factory.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace FormatProcessor {

namespace format_code_detail {

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }

// Changes A to Z only and gives one character for one, so a lowered copy keeps the indices of its
// source; CDateParser relies on that when it reads both side by side.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Splits at ";" outside quotes and escapes; a trailing ";" gives an empty
// last piece, an empty code no piece at all.
std::vector<std::u16string_view> SplitSections(std::u16string_view code)
{
    std::vector<std::u16string_view> pieces;
    if (code.empty())
        return pieces;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char16_t c = code[i];
        // Inside quotes a backslash is an ordinary character and does not protect the closing
        // quote. Outside them it hides the next character, so "0\;0" stays one piece.
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\\' && !quoted)
            ++i;
        else if (c == u';' && !quoted) {
            pieces.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    // After a trailing ";" start equals the size, and substr at the size gives an empty view: "0;"
    // splits into "0" and "".
    pieces.push_back(code.substr(std::min(start, code.size())));
    return pieces;
}

struct CNamedColor {
    std::u16string_view name;
    std::uint32_t rgb;
};

// The names are in lower case because ParseSection lowers a group before it compares; an entry
// with a capital would never match.
constexpr std::array<CNamedColor, 8> kNamedColors{{
    {u"black", Spreadsheet::MakeColorRef(0, 0, 0)},
    {u"white", Spreadsheet::MakeColorRef(255, 255, 255)},
    {u"red", Spreadsheet::MakeColorRef(255, 0, 0)},
    {u"green", Spreadsheet::MakeColorRef(0, 255, 0)},
    {u"blue", Spreadsheet::MakeColorRef(0, 0, 255)},
    {u"yellow", Spreadsheet::MakeColorRef(255, 255, 0)},
    {u"magenta", Spreadsheet::MakeColorRef(255, 0, 255)},
    {u"cyan", Spreadsheet::MakeColorRef(0, 255, 255)},
}};

// The body without quoted text, escaped characters and bracket groups, in
// lower case: what tells a date code from a number code.
std::u16string ClassificationText(std::u16string_view body)
{
    // The text `0.0" days"` becomes "0.0" and "_(@_)" becomes "@", so letters shown as plain text
    // cannot make a date. An unclosed quote or bracket ends the result there, and what follows has
    // no say.
    std::u16string out;
    for (size_t i = 0; i < body.size(); ++i) {
        const char16_t c = body[i];
        if (c == u'"') {
            const size_t close = body.find(u'"', i + 1);
            if (close == std::u16string_view::npos)
                break;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const size_t close = body.find(u']', i + 1);
            if (close == std::u16string_view::npos)
                break;
            i = close;
        } else {
            out += Lower(c);
        }
    }
    return out;
}

bool Contains(const std::u16string& text, std::u16string_view what) { return text.find(what) != std::u16string::npos; }

bool IsDateBody(std::u16string_view body, bool hasUnknownGroups)
{
    // With nothing after the groups, a group that is neither a condition, a currency nor a colour
    // makes the section a date; a wholly empty section goes on to the number parser.
    if (body.empty())
        return hasUnknownGroups;
    const std::u16string low = ClassificationText(body);
    if (low == u"d" || low == u"yyyy")
        return true;
    const bool m = Contains(low, u"m"), y = Contains(low, u"y"), h = Contains(low, u"h"), d = Contains(low, u"d");
    if (m && (y || h || d))
        return true;
    if (h && Contains(low, u"n"))
        return true;
    // Must come before the placeholder scan below: "mmss.0" holds a "0" and would otherwise count
    // as a number code.
    if (Contains(low, u"ss") || Contains(low, u"mm"))
        return true;
    if (low == u"general" || low == u"@")
        return false;
    // Without digit placeholders, date letters alone ("dddd", "yy", "h")
    // make a date code too.
    for (char16_t c : low)
        if (IsPlaceholder(c))
            return false;
    return d || y || h || m || Contains(low, u"s");
}

// The first place outside quotes, escapes and fills where matches(i) holds;
// npos when none.
template <class Matches>
size_t FindOutsideQuotes(std::u16string_view body, Matches&& matches)
{
    // Bracket groups are not skipped here, unlike in ClassificationText. The callback gets the
    // index rather than the character, so that a caller can look ahead from it, as GeneralWordAt
    // does for its seven letters.
    for (size_t i = 0; i < body.size(); ++i) {
        const char16_t c = body[i];
        if (c == u'"') {
            const size_t close = body.find(u'"', i + 1);
            if (close == std::u16string_view::npos)
                return std::u16string_view::npos;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (matches(i)) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

// Where the word "General" stands; npos when not.
size_t GeneralWordAt(std::u16string_view body)
{
    return FindOutsideQuotes(body, [body](size_t i) {
        return Lower(body[i]) == u'g' && body.size() - i >= 7 && Utils::EqualsNoCase(body.substr(i, 7), u"general");
    });
}

// Where the "@" of a text section stands; npos when not.
size_t TextMarkAt(std::u16string_view body)
{
    return FindOutsideQuotes(body, [body](size_t i) { return body[i] == u'@'; });
}

// Literal text around "General": quoted text, escaped and plain characters.
CRuns LiteralRuns(std::u16string_view text)
{
    CRuns runs;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            const size_t close = text.find(u'"', i + 1);
            // An unclosed quote takes the rest of the text as its literal; i then lands on the end
            // and the loop stops.
            const size_t end = close == std::u16string_view::npos ? text.size() : close;
            runs.push_back({std::u16string(text.substr(i + 1, end - i - 1)), false});
            i = end;
        } else if ((c == u'\\' || c == u'_') && i + 1 < text.size()) {
            // The flag marks a spacing run: for "_)" the run keeps the ")" as the character whose
            // room is left. A backslash or underscore at the very end has nothing to escape and
            // falls through to the plain characters.
            runs.push_back({std::u16string(1, text[i + 1]), c == u'_'});
            ++i;
        } else if (c != u'[' && c != u']') {
            runs.push_back({std::u16string(1, c), false});
        }
    }
    return runs;
}

// Number body ----------------------------------------------------------------

class CNumberParser {
public:
    // The parser writes straight into the format and section it is given and must not outlive
    // them. Text before the first digit position goes to the prefix; later text waits in m_pending
    // until a placeholder shows that it stands among the digits, or Finish makes it the suffix.
    CNumberParser(CNumberFormat& format, CSection& section) : m_format(format), m_section(section) {}

    void Parse(std::u16string_view body)
    {
        for (size_t i = 0; i < body.size(); ++i) {
            const char16_t c = body[i];
            switch (c) {
            case u'[': {
                // ParseSection has already taken the leading groups, so only groups further inside
                // the body arrive here. Those without a "$" are dropped, and an unclosed one ends
                // the body, still through Finish so that the pending text and commas are settled.
                const size_t close = body.find(u']', i + 1);
                if (close == std::u16string_view::npos)
                    return Finish();
                const std::u16string_view content = body.substr(i + 1, close - i - 1);
                if (!content.empty() && content[0] == u'$') {
                    // The symbol stands where the group does: "#,##0.00 [$€-1]" is "1,234.50 €".
                    const std::u16string text = CurrencyText(content);
                    if (!text.empty())
                        Literal(text, false);
                }
                i = close;
                break;
            }
            case u'"': {
                const size_t close = body.find(u'"', i + 1);
                if (close == std::u16string_view::npos)
                    return Finish();
                Literal(std::u16string(body.substr(i + 1, close - i - 1)), false);
                i = close;
                break;
            }
            case u'_':
            case u'\\':
                if (i + 1 < body.size())
                    Literal(std::u16string(1, body[i + 1]), c == u'_');
                ++i;
                break;
            case u'*':
                // What was collected so far stands before the fill, and the prefix starts again
                // empty for the text after it. In "_($* #,##0_)" the room for "(" and the "$" move
                // to preFill, the fill is a space, and the room for ")" ends up in the suffix.
                std::swap(m_section.preFill, m_format.prefix);
                m_section.fill = i + 1 < body.size() ? std::u16string(1, body[i + 1]) : std::u16string();
                ++i;
                break;
            case u'.':
                if (m_exponent) {
                    Literal(u".", false);
                    break;
                }
                // Has to run before the decimal part starts: in "0,,.0" two commas are waiting and
                // make the scale 1000000. Left pending, they would be dropped by the next
                // placeholder.
                ScaleByPendingCommas();
                m_format.decimalPoint = true;
                m_integer = false;
                m_beforePlaceholder = false;
                break;
            case u'/':
                // A slash shows only now that the placeholders before it were a numerator. With a
                // literal among the integer digits, as in "# ?/?", the last group is split off;
                // without one, as in "?/8", all of them move. Either call clears m_integer, which
                // leads into the fraction branch below.
                if (m_integer && !m_exponent && !m_format.innerLiterals.empty())
                    SplitOffNumerator();
                else if (m_integer && !m_exponent && !m_format.decimalPoint && !m_integerPlaceholders.empty())
                    TakeIntegerAsNumerator();
                // Still in the integer part means that no placeholder came before the slash, and
                // in an exponent there is no fraction to build; in both cases the slash is plain
                // text.
                if (m_integer || m_exponent) {
                    Literal(u"/", false);
                } else {
                    // Must come before the numerator counts are taken, because it recounts the
                    // decimal placeholders without those of the whole number.
                    if (m_decimalLiteralAt > 0)
                        SplitOffDecimalWhole();
                    m_format.fraction = true;
                    m_format.numeratorZeros = m_format.decimalZeros;
                    m_format.numeratorQuestions = m_format.decimalQuestions;
                    m_format.decimalZeros = m_format.decimalQuestions = m_format.decimalHashes = 0;
                    // A denominator written out: "?/8", "0/100".
                    int32_t denominator = 0;
                    // A leading "0" is left to the placeholder case, but later zeros belong to the
                    // number: "0/100" reads 1, 10, 100. The limit stops the reading after six
                    // digits, well inside 32 bits. Zero means that no denominator was written out.
                    while (i + 1 < body.size() && body[i + 1] >= u'0' && body[i + 1] <= u'9' &&
                           (denominator > 0 || body[i + 1] != u'0') && denominator < 100000)
                        denominator = denominator * 10 + (body[++i] - u'0');
                    m_format.fixedDenominator = denominator;
                }
                break;
            case u'0':
            case u'?':
            case u'#':
                Placeholder(c, i > 0 && IsPlaceholder(body[i - 1]));
                break;
            case u',':
                // A comma's meaning depends on what follows, so it is only counted here:
                // Placeholder turns it into grouping, while a point, an exponent or the end turns
                // it into scaling.
                if (!m_exponent)
                    ++m_pendingCommas;
                m_beforePlaceholder = false;
                break;
            case u'%':
                m_format.percent = true;
                // Multiplies for each sign, so "0%%" scales by 10000, and the sign itself is still
                // shown as literal text.
                m_format.percentScale *= 100.0;
                Literal(u"%", false);
                break;
            case u'E':
            case u'e':
                // An "E" starts an exponent only after a digit position and with a sign right
                // behind it; otherwise it is an ordinary letter. "0.00E+00" gives the letter "E",
                // a plus that is shown and two exponent digits.
                if (!m_exponent && !m_beforePlaceholder && i + 1 < body.size() &&
                    (body[i + 1] == u'+' || body[i + 1] == u'-')) {
                    ScaleByPendingCommas();
                    m_exponent = true;
                    m_format.exponentLetter = c;
                    m_format.exponentPlus = body[i + 1] == u'+';
                    ++i;
                    break;
                }
                Literal(std::u16string(1, c), false);
                break;
            default:
                Literal(std::u16string(1, c), false);
                break;
            }
        }
        Finish();
    }

private:
    // "[$€-407]" shows "€"; a locale group without a symbol ("[$-409]") shows nothing.
    static std::u16string CurrencyText(std::u16string_view content)
    {
        std::u16string_view text = content.substr(1);
        const size_t dash = text.find(u'-');
        if (dash != std::u16string_view::npos)
            text = text.substr(0, dash);
        return std::u16string(text);
    }

    void Literal(std::u16string text, bool spacing)
    {
        (m_beforePlaceholder ? m_format.prefix : m_pending).push_back({std::move(text), spacing});
    }

    // Every digit placeholder passes through here, and this is where waiting commas and literals
    // get their meaning. afterPlaceholder tells that the character before was a placeholder too,
    // so a literal is taken up only at the start of a new group of digits.
    void Placeholder(char16_t c, bool afterPlaceholder)
    {
        if (m_exponent) {
            ++m_format.exponentDigits;
            return;
        }
        // In "#,##0" the comma is followed by another integer placeholder and switches grouping
        // on. It is cleared here so that it does not scale the number as well; in "0," nothing
        // follows and Finish divides by 1000.
        if (m_pendingCommas > 0) {
            // Commas between digit placeholders group the integer digits.
            if (m_integer)
                m_format.thousandsSeparator = u',';
            m_pendingCommas = 0;
        }
        // Literal text between integer placeholders stands among the digits;
        // a fraction's "/" may later take the last one as the space between
        // the whole number and the numerator.
        if (m_integer && !m_pending.empty() && !afterPlaceholder) {
            std::u16string text;
            for (const CRun& run : m_pending)
                text += run.text;
            m_pending.clear();
            // placesRight holds the number of places to the left until Finish turns it round,
            // because the total is not known yet. For "000-00" the "-" is stored with 3 and ends
            // with 5 - 3 = 2.
            m_format.innerLiterals.push_back({std::move(text), static_cast<std::int32_t>(m_integerPlaceholders.size())});
        }
        // "0.0 ?/?": a literal among the decimal placeholders may part a
        // whole number's decimals from a fraction's numerator.
        if (!m_integer && !m_pending.empty() && !afterPlaceholder && m_decimalLiteralAt < 0 &&
            !m_decimalPlaceholders.empty()) {
            // Only the first such literal is remembered. Its runs stay in m_pending, since without
            // a later slash there is no fraction and they remain ordinary text.
            m_decimalLiteralAt = static_cast<int>(m_decimalPlaceholders.size());
            m_decimalLiteralRuns = m_pending.size();
        }
        Count(c, m_integer);
        if (m_integer)
            m_integerPlaceholders += c;
        else
            m_decimalPlaceholders += c;
        // Takes the position of the last "0" and not the number of zeros: "0.0#" gives 1, "0.#0"
        // gives 2.
        if (!m_integer && c == u'0')
            m_format.decimalPlacesShown = static_cast<std::int32_t>(m_decimalPlaceholders.size());
        m_beforePlaceholder = false;
    }

    // "0.0 ?/?": the whole number shows the decimal places before the
    // literal (all zeros: a fraction follows), which joins them to the
    // numerator as its separator; the placeholders after it are the
    // numerator's.
    void SplitOffDecimalWhole()
    {
        // With "." as the separator, "0.0 ?/?" is rebuilt in three steps: the zero before the
        // literal makes ".0", the literal makes ".0 ", and the one "?" left over is counted again
        // as the numerator.
        std::u16string separator = m_format.decimalSeparator;
        const std::u16string placeholders = std::move(m_decimalPlaceholders);
        m_decimalPlaceholders.clear();
        const auto at = static_cast<size_t>(m_decimalLiteralAt);
        // A "?" holds its place with a space, and a "#" shows nothing for an absent digit and adds
        // no character.
        for (size_t i = 0; i < at && i < placeholders.size(); ++i)
            if (placeholders[i] != u'#')
                separator += placeholders[i] == u'0' ? u'0' : u' ';
        // Taken before the literal is appended, so that it covers the separator and the decimals
        // only: 2 for ".0" in the example.
        m_format.wholeDecimalsLength = static_cast<std::int32_t>(separator.size());
        for (size_t i = 0; i < m_decimalLiteralRuns && i < m_pending.size(); ++i)
            separator += m_pending[i].text;
        const size_t taken = std::min(m_decimalLiteralRuns, m_pending.size());
        // The runs are now part of the separator; left in m_pending they would appear a second
        // time in the suffix.
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(taken));
        m_format.decimalZeros = m_format.decimalQuestions = m_format.decimalHashes = 0;
        for (size_t i = at; i < placeholders.size(); ++i)
            Count(placeholders[i], false);
        m_format.decimalSeparator = std::move(separator);
        m_decimalLiteralAt = -1;
    }

    void Count(char16_t c, bool integer)
    {
        const int which = c == u'0' ? 0 : c == u'?' ? 1 : 2;
        if (integer)
            ++(which == 0 ? m_format.integerZeros : which == 1 ? m_format.integerQuestions : m_format.integerHashes);
        else
            ++(which == 0 ? m_format.decimalZeros : which == 1 ? m_format.decimalQuestions : m_format.decimalHashes);
    }

    // "# ?/?": the last literal among the integer placeholders parts the
    // whole number from the numerator, whose placeholders leave the integer
    // part and whose literal becomes the separator.
    void SplitOffNumerator()
    {
        // Works on counts from the left, so it must run before Finish converts them. In "# ?/?"
        // the literal " " has 1 place before it: the "#" stays an integer placeholder, the "?" is
        // counted as a decimal one, and the space becomes the separator.
        CNumberFormat::CInnerLiteral separator = std::move(m_format.innerLiterals.back());
        m_format.innerLiterals.pop_back();
        m_format.integerZeros = m_format.integerQuestions = m_format.integerHashes = 0;
        const std::u16string placeholders = std::move(m_integerPlaceholders);
        m_integerPlaceholders.clear();
        for (size_t i = 0; i < placeholders.size(); ++i) {
            const bool integer = static_cast<std::int32_t>(i) < separator.placesRight;
            Count(placeholders[i], integer);
            // Rebuilds the integer placeholders without the numerator's, as Finish measures the
            // places of the remaining inner literals against this length.
            if (integer)
                m_integerPlaceholders += placeholders[i];
        }
        m_format.decimalSeparator = std::move(separator.text);
        m_format.decimalPoint = true;
        m_integer = false;
    }

    // "?/8": a fraction without a whole part; every integer placeholder
    // belongs to the numerator.
    void TakeIntegerAsNumerator()
    {
        m_format.integerZeros = m_format.integerQuestions = m_format.integerHashes = 0;
        for (char16_t placeholder : m_integerPlaceholders)
            Count(placeholder, false);
        m_integerPlaceholders.clear();
        // There is no whole number to part from the numerator, so the separator is emptied and
        // fractionWithoutWhole records the case.
        m_format.decimalSeparator.clear();
        m_format.decimalPoint = true;
        m_format.fractionWithoutWhole = true;
        m_integer = false;
    }

    // Commas right after the last digit placeholder divide by 1000 each.
    void ScaleByPendingCommas()
    {
        for (; m_pendingCommas > 0; --m_pendingCommas)
            m_format.scale *= 1000.0;
    }

    // Runs once on every way out of Parse, the early ones for an unclosed quote or bracket
    // included. Without it the inner literals would keep their counts from the left and the suffix
    // would stay empty.
    void Finish()
    {
        // Positions counted from the left become places from the right.
        const auto integerPlaces = static_cast<std::int32_t>(m_integerPlaceholders.size());
        for (CNumberFormat::CInnerLiteral& literal : m_format.innerLiterals)
            literal.placesRight = integerPlaces - literal.placesRight;
        ScaleByPendingCommas();
        // "0E+" names no exponent digits; the exponent still gets one.
        if (m_exponent && m_format.exponentDigits == 0)
            m_format.exponentDigits = 1;
        m_format.suffix = std::move(m_pending);
    }

    CNumberFormat& m_format;
    CSection& m_section;
    // Text met after the first digit position whose place is not yet settled: among the digits,
    // part of a fraction's separator, or the suffix.
    CRuns m_pending;
    std::u16string m_integerPlaceholders;  // '0', '?' and '#' of the integer part, in order
    std::u16string m_decimalPlaceholders;  // and of the decimal part
    // The decimal placeholders before the first literal among them, and the
    // literal's runs in m_pending; -1 without one.
    int m_decimalLiteralAt = -1;
    size_t m_decimalLiteralRuns = 0;
    bool m_integer = true;
    // True until the first placeholder, comma or point; while it holds, literals go to the prefix.
    bool m_beforePlaceholder = true;
    bool m_exponent = false;
    int m_pendingCommas = 0;
};

// Date body ------------------------------------------------------------------

bool IsHourItem(const Date::CItem& item)
{
    // Elapsed hours, as in "[h]:mm", count as an hour too, so that the "mm" after them becomes
    // minutes.
    if (dynamic_cast<const Date::CItemTimeInHours*>(&item))
        return true;
    const auto* value = dynamic_cast<const Date::CItemValue*>(&item);
    return value && (value->kind == Date::KindHour || value->kind == Date::KindHour2);
}

bool IsSecondItem(const Date::CItem& item)
{
    if (dynamic_cast<const Date::CItemTimeInSeconds*>(&item))
        return true;
    const auto* value = dynamic_cast<const Date::CItemValue*>(&item);
    return value && (value->kind == Date::KindSecond2 || value->kind == Date::KindSecond);
}

// Collects runs of one date letter as a token and other characters as a literal, and appends both
// to the format's items in reading order. A token is started only after Flush and text is added
// only after FlushToken, so at most one of the two is waiting at a time. Items already in the
// format are kept; ParseSection puts the elapsed time items there first.
class CDateParser {
public:
    explicit CDateParser(CDateFormat& format) : m_format(format) {}

    void Parse(std::u16string_view body)
    {
        // The first bracket group is not part of the items.
        std::u16string text(body);
        if (const size_t open = text.find(u'['); open != std::u16string::npos) {
            const size_t close = text.find(u']', open);
            text.erase(open, close == std::u16string::npos ? std::u16string::npos : close - open + 1);
        }
        std::u16string low = text;
        for (char16_t& c : low)
            c = Lower(c);
        // Decides what "nn" means: minutes in a code without day and year letters, months
        // otherwise, until a colon is met.
        m_minutes = low.find(u'd') == std::u16string::npos && low.find(u'y') == std::u16string::npos;

        for (size_t i = 0; i < low.size(); ++i) {
            const char16_t c = low[i];
            if (c == u'"') {
                // Quoted text is literal.
                const size_t close = low.find(u'"', i + 1);
                const size_t end = close == std::u16string::npos ? low.size() : close;
                FlushToken();
                m_literal += text.substr(i + 1, end - i - 1);
                i = end;
            } else if (c == u'\\' || c == u'_') {
                FlushToken();
                if (i + 1 < low.size())
                    m_literal += c == u'_' ? u' ' : text[i + 1];
                ++i;
            } else if (c == u'*') {
                ++i;  // fills have no width in a date display
            } else if (m_tokenLetter != 0 && c == m_tokenLetter) {
                m_token += c;
            } else if (c == u'd' || c == u'h' || c == u'm' || c == u'n' || c == u's' || c == u'y') {
                Flush();
                m_tokenLetter = c;
                m_token.assign(1, c);
            } else if (c == u'a' && AmPm(text, low, i)) {
                continue;
            } else if (c == u'.' && i + 1 < low.size() && low[i + 1] == u'0' && SecondsJustBefore()) {
                // Up to three places of the second: "ss.000" shows 37.638.
                size_t places = 0;
                while (places < 3 && i + 1 + places < low.size() && low[i + 1 + places] == u'0')
                    ++places;
                FlushToken();
                // Relies on the kinds for one, two and three places having consecutive values:
                // ".00" gives places = 2 and so the kind after KindSecondTenths.
                Add(new Date::CItemValue(false, Date::KindSecondTenths + static_cast<std::int32_t>(places) - 1));
                i += places;
            } else {
                // Set before the token is flushed, so that it already applies to the letters right
                // before the colon: in "d nn:ss" the "nn" becomes minutes.
                if (c == u':')
                    m_minutes = true;
                FlushToken();
                m_literal += text[i];
            }
        }
        Flush();
        // Needs the complete list, since an "m" may be settled by the item after it.
        ResolveMinutes();
    }

private:
    // Makes an AM/PM item at position i when the marker is there; moves i to
    // its last character.
    bool AmPm(const std::u16string& text, const std::u16string& low, size_t& i)
    {
        auto matches = [&](std::u16string_view what) {
            for (size_t k = 0; k < what.size(); ++k) {
                // Lets a shortened marker at the end of the code pass: "h:mm a" and "h:mm am" are
                // both accepted, and the text is then cut to what is there.
                if (i + 1 + k >= low.size())
                    return true;  // the end of the text counts as a match
                if (low[i + 1 + k] != what[k])
                    return false;
            }
            return true;
        };
        size_t length = 0;
        if (matches(u"m/pm"))
            length = 5;
        else if (matches(u"/p"))
            length = 3;
        else
            return false;
        Flush();
        // Taken from the text in its own case, so "AM/PM" shows "AM" or "PM" and "a/p" shows "a"
        // or "p". A shortened marker without a slash has an empty second half.
        const std::u16string marker = text.substr(i, length);
        const size_t slash = marker.find(u'/');
        if (slash == std::u16string::npos)
            Add(new Date::CItemAmPm(marker, u""));
        else
            Add(new Date::CItemAmPm(marker.substr(0, slash), marker.substr(slash + 1)));
        m_format.hours24 = false;
        // Stops on the marker's last character, as the caller's loop steps on from there; the
        // bound covers a marker that the end of the code cuts short.
        i = std::min(i + length, low.size()) - 1;
        return true;
    }

    void Add(Date::CItem* item) { m_format.items.push_back(CstSharedPtr<Date::CItem>(item)); }

    // Seconds stand right before: the pending token or the last item, with no text between.
    bool SecondsJustBefore() const
    {
        if (m_tokenLetter != 0)
            return m_tokenLetter == u's';
        return m_literal.empty() && !m_format.items.empty() && IsSecondItem(*m_format.items.back());
    }

    std::int32_t TokenKind() const
    {
        // "m" and "mm" come out as months here and are corrected by ResolveMinutes. A length with
        // no meaning, such as "hhh", still makes an item, with KindInvalid.
        const size_t n = m_token.size();
        switch (m_tokenLetter) {
        // "ddddd" is the day's name as "dddd"; "mmmmm" the month's first
        // letter; "y" two digits as "yy", and three or more four as "yyyy".
        case u'd':
            return n == 1 ? Date::KindDay : n == 2 ? Date::KindDay2 : n == 3 ? Date::KindDayShort : Date::KindDayLong;
        case u'm':
            return n == 1 ? Date::KindMonth : n == 2 ? Date::KindMonth2 : n == 3 ? Date::KindMonthShort : n == 4 ? Date::KindMonthLong : n == 5 ? Date::KindMonthLetter : Date::KindInvalid;
        case u'n':
            return n == 2 ? (m_minutes ? Date::KindMinute2 : Date::KindMonth2) : Date::KindInvalid;
        case u'y':
            return n <= 2 ? Date::KindYear2 : Date::KindYear4;
        case u'h':
            return n == 1 ? Date::KindHour : n == 2 ? Date::KindHour2 : Date::KindInvalid;
        case u's':
            return n == 1 ? Date::KindSecond : n == 2 ? Date::KindSecond2 : Date::KindInvalid;
        default:
            return Date::KindInvalid;
        }
    }

    void FlushToken()
    {
        if (m_tokenLetter == 0)
            return;
        if (!m_literal.empty()) {
            Add(new Date::CItemText(std::move(m_literal)));
            // A moved-from string has no guaranteed content, so it is cleared before new text is
            // added.
            m_literal.clear();
        }
        Add(new Date::CItemValue(!m_minutes, TokenKind()));
        m_tokenLetter = 0;
        m_token.clear();
    }

    void Flush()
    {
        if (m_tokenLetter != 0) {
            FlushToken();
        } else if (!m_literal.empty()) {
            Add(new Date::CItemText(std::move(m_literal)));
            m_literal.clear();
        }
    }

    // "m" and "mm" are minutes right after an hour or right before seconds
    // (literal items between them do not count), months everywhere else.
    void ResolveMinutes()
    {
        auto& items = m_format.items;
        // In "m/d/yy h:mm" the first "m" has no item before it and a day after it, so it stays a
        // month; the second has the hour before it and becomes minutes. In "mm:ss" the seconds
        // after it decide.
        for (size_t i = 0; i < items.size(); ++i) {
            auto* value = dynamic_cast<Date::CItemValue*>(items[i].Get());
            if (!value || (value->kind != Date::KindMonth && value->kind != Date::KindMonth2))
                continue;
            const Date::CItem* before = nullptr;
            for (size_t k = i; k-- > 0;)
                if (!dynamic_cast<Date::CItemText*>(items[k].Get())) {
                    before = items[k].Get();
                    break;
                }
            const Date::CItem* after = nullptr;
            for (size_t k = i + 1; k < items.size(); ++k)
                if (!dynamic_cast<Date::CItemText*>(items[k].Get())) {
                    after = items[k].Get();
                    break;
                }
            if ((before && IsHourItem(*before)) || (after && IsSecondItem(*after)))
                value->kind = value->kind == Date::KindMonth ? Date::KindMinute : Date::KindMinute2;
        }
    }

    CDateFormat& m_format;
    bool m_minutes = false;
    char16_t m_tokenLetter = 0;
    std::u16string m_token;
    std::u16string m_literal;
};

// Sections -------------------------------------------------------------------

Spreadsheet::SharedPtr<Spreadsheet::Condition> MakeCondition(std::u16string_view text)
{
    Spreadsheet::Condition* condition = Spreadsheet::Application::Instance().GetFactory().CreateCondition();
    auto owned = Spreadsheet::SharedPtr<Spreadsheet::Condition>::Adopt(condition);
    // The formula keeps the whole group with its operator, such as ">=100". When the factory gives
    // no condition the section has none, but ParseSection still fills the parsed test.
    if (owned)
        owned->formula = std::u16string(text);
    return owned;
}

CSection ParseSection(std::u16string_view piece)
{
    CSection section;
    std::u16string currency;
    bool hasCurrency = false;
    // Takes groups only while they lead the piece, in whatever order they come. An unclosed
    // bracket ends the loop and stays in the piece for the body's parser.
    while (!piece.empty() && piece[0] == u'[') {
        const size_t close = piece.find(u']');
        if (close == std::u16string_view::npos)
            break;
        const std::u16string_view content = piece.substr(1, close - 1);
        piece.remove_prefix(close + 1);
        if (!content.empty() && (content[0] == u'<' || content[0] == u'>' || content[0] == u'=')) {
            section.condition = MakeCondition(content);
            section.conditionTest = ReadConditionTest(content);
        } else if (!content.empty() && content[0] == u'$') {
            std::u16string_view text = content.substr(1);
            if (const size_t dash = text.find(u'-'); dash != std::u16string_view::npos)
                text = text.substr(0, dash);
            currency = std::u16string(text);
            // A locale group such as "[$-409]" leaves the symbol empty. It adds nothing to the
            // prefix and is not kept as an unknown group, so it cannot turn an empty section into
            // a date.
            hasCurrency = !currency.empty();
        } else {
            std::u16string low(content);
            for (char16_t& c : low)
                c = Lower(c);
            bool known = false;
            // "[Color10]" and "[Color 10]": the palette's colours are
            // counted from its first colour a book may change (index 8).
            if (low.size() > 5 && low.compare(0, 5, u"color") == 0) {
                const std::u16string digits = low.substr(low[5] == u' ' ? 6 : 5);
                size_t k = 0;
                while (k < digits.size() && digits[k] >= u'0' && digits[k] <= u'9')
                    ++k;
                // At most nine digits are accepted, so the index stays within 32 bits: 999999999
                // is the largest.
                if (k > 0 && k < 10) {
                    std::uint32_t index = 0;
                    for (size_t j = 0; j < k; ++j)
                        index = index * 10 + (digits[j] - u'0');
                    // "[Color1]" is index 8 and "[Color10]" index 17.
                    section.color = Spreadsheet::Color(Spreadsheet::Color::Indexed, index + 7);
                    known = true;
                }
            }
            for (size_t n = 0; !known && n < kNamedColors.size(); ++n)
                if (low == kNamedColors[n].name) {
                    section.color = Spreadsheet::Color::FromRgb(kNamedColors[n].rgb);
                    known = true;
                }
            if (!known)
                section.unknownGroups.push_back(std::u16string(content));
        }
    }

    // An elapsed time group ("[ss].00") makes a time code whatever follows it.
    const bool elapsed = std::any_of(section.unknownGroups.begin(), section.unknownGroups.end(), [](const std::u16string& group) {
        const std::u16string low = Utils::ToLower(group);
        return low == u"h" || low == u"hh" || low == u"m" || low == u"mm" || low == u"s" || low == u"ss";
    });
    // The elapsed flag is needed for bodies that look like numbers: ".00" after "[ss]" holds only
    // a point and placeholders and would otherwise go to the number parser.
    if (elapsed || IsDateBody(piece, !section.unknownGroups.empty())) {
        auto* date = new CDateFormat;
        section.format = CstSharedPtr<CValueFormat>(date);
        // Runs before the body is parsed, so that the elapsed items come first and the date parser
        // can use them to settle minutes and fractions of a second. The flag for each item tells
        // whether two letters were written.
        for (const std::u16string& group : section.unknownGroups) {
            std::u16string low = Utils::ToLower(group);
            if (low == u"h" || low == u"hh")
                date->items.push_back(CstSharedPtr<Date::CItem>(new Date::CItemTimeInHours(low.size() == 2)));
            else if (low == u"m" || low == u"mm")
                date->items.push_back(CstSharedPtr<Date::CItem>(new Date::CItemTimeInMinutes(low.size() == 2)));
            else if (low == u"s" || low == u"ss")
                date->items.push_back(CstSharedPtr<Date::CItem>(new Date::CItemTimeInSeconds(low.size() == 2)));
        }
        CDateParser(*date).Parse(piece);
    } else if (const size_t textAt = TextMarkAt(piece);
               textAt != std::u16string_view::npos || GeneralWordAt(piece) != std::u16string_view::npos) {
        auto* general = new CGeneralFormat;
        section.format = CstSharedPtr<CValueFormat>(general);
        // Literal text may stand around the word or the "@": "General\" units\"", "\"Name: \"@".
        general->text = textAt != std::u16string_view::npos;
        // The "@" wins when both marks are present. The mark itself is cut out, one character for
        // "@" and seven for the word, and the text on each side becomes the prefix and the suffix.
        const size_t at = general->text ? textAt : GeneralWordAt(piece);
        general->prefix = LiteralRuns(piece.substr(0, at));
        general->suffix = LiteralRuns(piece.substr(at + (general->text ? 1 : 7)));
    } else {
        auto* number = new CNumberFormat;
        section.format = CstSharedPtr<CValueFormat>(number);
        // Everything else lands here, an empty section included, which gives a number format
        // without placeholders.
        CNumberParser(*number, section).Parse(piece);
    }
    // Done after the body is parsed, so that the symbol comes before whatever prefix the body
    // gave: "[$€-407]#,##0" starts with "€".
    if (hasCurrency)
        section.format->prefix.insert(section.format->prefix.begin(), CRun{currency, false});
    return section;
}

} // namespace format_code_detail

CConditionTest ReadConditionTest(std::u16string_view text)
{
    CConditionTest test;
    // The two-character operators must be tried first. Were ">" tested before ">=", the text
    // ">=100" would leave "=100", which is no number, and the test would stay invalid.
    if (text.starts_with(u"<>")) {
        test.op = CConditionTest::NotEqual;
        text.remove_prefix(2);
    } else if (text.starts_with(u"<=")) {
        test.op = CConditionTest::LessEqual;
        text.remove_prefix(2);
    } else if (text.starts_with(u">=")) {
        test.op = CConditionTest::GreaterEqual;
        text.remove_prefix(2);
    } else if (text.starts_with(u"=")) {
        test.op = CConditionTest::Equal;
        text.remove_prefix(1);
    } else if (text.starts_with(u"<")) {
        test.op = CConditionTest::Less;
        text.remove_prefix(1);
    } else if (text.starts_with(u">")) {
        test.op = CConditionTest::Greater;
        text.remove_prefix(1);
    }
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    // An operator with an operand that is not a number keeps its op but does not set valid, so
    // callers have to check valid before they use the operand.
    if (test.op != CConditionTest::None && Utils::IsNumber(text)) {
        test.operand = Utils::ParseNumber(text);
        test.valid = true;
    }
    return test;
}

CParsedFormat ParseFormat(std::u16string_view code)
{
    auto* sections = new std::vector<CSection>;
    // The result is built around the vector first and the sections are pushed through the raw
    // pointer afterwards, so both must refer to the same vector. An empty code leaves it empty.
    CParsedFormat parsed(sections);
    for (std::u16string_view piece : format_code_detail::SplitSections(code))
        sections->push_back(format_code_detail::ParseSection(piece));
    return parsed;
}

std::u16string_view BuiltInFormatCode(std::uint16_t id)
{
    // The views point at string literals and stay valid for the whole run. An id without a case, 0
    // among them, gives an empty view, for which ParseFormat returns no sections.
    switch (id) {
    case 1: return u"0";
    case 2: return u"0.00";
    case 3: return u"#,##0";
    case 4: return u"#,##0.00";
    case 9: return u"0%";
    case 10: return u"0.00%";
    case 11: return u"0.00E+00";
    case 12: return u"# ?/?";
    case 13: return u"# ?\?/?\?";
    case 14: return u"mm/dd/yyyy";
    case 15: return u"d-mmm-yy";
    case 16: return u"d-mmm";
    case 17: return u"mmm-yy";
    case 18: return u"h:mm AM/PM";
    case 19: return u"h:mm:ss AM/PM";
    case 20: return u"h:mm";
    case 21: return u"h:mm:ss";
    case 22: return u"m/d/yy h:mm";
    case 37: return u"#,##0;(#,##0)";
    case 38: return u"#,##0;[Red](#,##0)";
    case 39: return u"#,##0.00;(#,##0.00)";
    case 40: return u"#,##0.00;[Red](#,##0.00)";
    // The accounting formats, then the elapsed times, as files of other
    // writers leave them out of their format lists.
    case 41: return u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)";
    case 42: return u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)";
    case 43: return u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)";
    case 44: return u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)";
    case 45: return u"mm:ss";
    case 46: return u"[h]:mm:ss";
    case 47: return u"mmss.0";
    case 48: return u"##0.0E+0";
    case 49: return u"@";
    default: return {};
    }
}

} // namespace FormatProcessor
