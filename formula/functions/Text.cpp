// Text functions. Lengths and positions count UTF-16 units, 1-based.

#include "formula/Arguments.h"
#include "formula/NumberReader.h"
#include "formula/TextValue.h"
#include "formula/ValueText.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"
#include "formula/functions/NumberRules.h"
#include "formula/functions/TextFormat.h"

#include "foundation/CharCase.h"
#include "foundation/CodePages.h"
#include "foundation/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace FunctionFactory {

namespace {

using Error = Spreadsheet::ErrorCode;

// Must equal the id of the CONCATENATE row in kText, since Concatenate passes it to VisitArgument
// as its own function id.
enum TextFunctionIds : uint16_t { IdConcatenate = 502 };

// A count or position argument: truncated, with negative values refused.
bool GetCount(uint32_t i, CCallContext& c, double& out, bool optional, double least)
{
    if (optional && (i >= c.ArgumentCount() || c.arguments[i] == nullptr))
        return true;
    if (!GetNumber(i, c, out, optional))
        return false;
    // Truncation comes before the range test, so with a least of 1 a count of 0.9 becomes 0 and is
    // refused, while with a least of 0 a count of -0.5 becomes zero and passes.
    out = std::trunc(out);
    if (out < least) {
        c.SetError(Error::ErrorValue);
        return false;
    }
    return true;
}

// Like the other handlers here, it returns 0 on success and failure alike; the outcome travels
// through c.result or c.SetError.
uint8_t Char(CCallContext& c)
{
    double code = 0;
    if (!ArgumentCountIn(c, 1, 1) || !GetNumber(0, c, code))
        return 0;
    // Truncated first, so 255.9 is accepted as 255 and 0.5 is refused as 0. The range check must
    // precede the cast to a byte below.
    code = std::trunc(code);
    if (code < 1 || code > 255) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    // Codes are bytes of the book's code page, Windows-1252: 128 is the euro sign.
    const char byte = static_cast<char>(static_cast<unsigned char>(code));
    *c.result = Utils::AnsiToWide(std::string_view(&byte, 1));
    return 0;
}

// The inverse of Char for characters the code page holds. The byte is read as unsigned char so
// that codes from 128 up come out positive: the euro sign gives 128, not -128.
uint8_t Code(CCallContext& c)
{
    std::u16string text;
    if (!ArgumentCountIn(c, 1, 1) || !RequireText(0, c, text))
        return 0;
    if (text.empty()) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    // The byte of the first character in the code page CHAR reads ("?" when it has none).
    const std::string byte = Utils::WideToAnsi(std::u16string_view(text).substr(0, 1));
    *c.result = static_cast<double>(byte.empty() ? 0 : static_cast<unsigned char>(byte[0]));
    return 0;
}

uint8_t Concatenate(CCallContext& c)
{
    std::u16string joined;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        // Set by the callback when it stops early, because its own return value only reaches
        // VisitArgument and not this loop.
        bool failed = false;
        VisitArgument(c, i, IdConcatenate, [&](const _st_variant& value, EValueOrigin) {
            // An error value among the arguments becomes the result itself, so the first one met
            // in argument order is the one shown.
            if (value.IsError()) {
                *c.result = value;
                failed = true;
                return false;
            }
            // Strings are joined as they are, empty values add nothing, and the remaining kinds
            // are turned into text by AppendValueText.
            if (value.IsString())
                joined += value.GetString();
            else if (!value.IsEmpty())
                Utils::AppendValueText(value, joined);
            // Checked after each value, so the joined text stops growing at the first value that
            // takes it past the limit.
            if (joined.size() > kMaxTextLength) {
                c.SetError(Error::ErrorValue);
                failed = true;
                return false;
            }
            return true;
        });
        if (failed || c.ResultIsError() || !c.CanContinue())
            return 0;
    }
    *c.result = joined;
    return 0;
}

// FIND and SEARCH: the 1-based position of the first match at or after start.
uint8_t Locate(CCallContext& c, bool search)
{
    std::u16string what, within;
    double start = 1;
    if (!ArgumentCountIn(c, 2, 3) || !RequireText(0, c, what) || !RequireText(1, c, within) ||
        !GetNumber(2, c, start, true))
        return 0;
    start = std::trunc(start);
    // The upper bound is the text length, but at least 1, so that the default start still works on
    // an empty text. In "abc" a start of 3 is allowed and 4 is an error.
    if (start < 1 || start > std::max<double>(static_cast<double>(within.size()), 1)) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    const size_t from = static_cast<size_t>(start) - 1;
    size_t at = std::u16string::npos;
    // SEARCH ignores case by lowering both texts and accepts wildcards; FIND compares the units
    // exactly.
    if (search)
        at = WildcardFind(Utils::ToLower(within), Utils::ToLower(what), from);
    else
        at = within.find(what, from);
    if (at == std::u16string::npos) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    *c.result = static_cast<double>(at + 1);
    return 0;
}

uint8_t Find(CCallContext& c) { return Locate(c, false); }
uint8_t Search(CCallContext& c) { return Locate(c, true); }

uint8_t Len(CCallContext& c)
{
    std::u16string text;
    if (!ArgumentCountIn(c, 1, 1) || !RequireText(0, c, text))
        return 0;
    *c.result = static_cast<double>(text.size());
    return 0;
}

uint8_t Side(CCallContext& c, bool left)
{
    std::u16string text;
    double count = 1;
    if (!ArgumentCountIn(c, 1, 2) || !RequireText(0, c, text) || !GetCount(1, c, count, true, 0))
        return 0;
    // Compared as doubles before the cast, so a huge count such as 1e300 never reaches size_t. As
    // n can't exceed the length, text.size() - n can't wrap: the right 2 of "abcd" start at index
    // 2 and give "cd".
    const size_t n = count >= static_cast<double>(text.size()) ? text.size() : static_cast<size_t>(count);
    *c.result = left ? text.substr(0, n) : text.substr(text.size() - n);
    return 0;
}

uint8_t Left(CCallContext& c) { return Side(c, true); }
uint8_t Right(CCallContext& c) { return Side(c, false); }

uint8_t Mid(CCallContext& c)
{
    std::u16string text;
    double start = 0, count = 0;
    if (!ArgumentCountIn(c, 3, 3) || !RequireText(0, c, text) || !GetCount(1, c, start, false, 1) ||
        !GetCount(2, c, count, false, 0))
        return 0;
    // A start past the end gives an empty text, not an error. It also keeps substr from throwing
    // on an index beyond the length.
    if (start > static_cast<double>(text.size())) {
        *c.result = std::u16string();
        return 0;
    }
    const size_t from = static_cast<size_t>(start) - 1;
    // Here n is capped to the whole length, not to what remains after from; substr clips the rest.
    // For "abcd", start 3 and count 9, from is 2, n is 4 and the result is "cd".
    const size_t n = count >= static_cast<double>(text.size()) ? text.size() : static_cast<size_t>(count);
    *c.result = text.substr(from, n);
    return 0;
}

uint8_t Casing(CCallContext& c, bool upper)
{
    std::u16string text;
    if (!ArgumentCountIn(c, 1, 1) || !RequireText(0, c, text))
        return 0;
    *c.result = upper ? Utils::ToUpper(text) : Utils::ToLower(text);
    return 0;
}

uint8_t Lower(CCallContext& c) { return Casing(c, false); }
uint8_t Upper(CCallContext& c) { return Casing(c, true); }

// A character counts as a letter when it has a distinct upper or lower form, so characters of
// scripts without case count as non-letters.
bool IsLetter(char16_t ch) { return Utils::ToUpper(ch) != ch || Utils::ToLower(ch) != ch; }

// A letter that follows a non-letter is upper-cased, every other letter
// lower-cased; all other characters stay as they are.
uint8_t Proper(CCallContext& c)
{
    std::u16string text;
    if (!ArgumentCountIn(c, 1, 1) || !RequireText(0, c, text))
        return 0;
    // False at the start, so a leading letter is upper-cased. Digits and punctuation reset it:
    // "2nd o'neil" becomes "2Nd O'Neil".
    bool afterLetter = false;
    for (char16_t& ch : text) {
        const bool letter = IsLetter(ch);
        if (letter)
            ch = afterLetter ? Utils::ToLower(ch) : Utils::ToUpper(ch);
        afterLetter = letter;
    }
    *c.result = text;
    return 0;
}

uint8_t Rept(CCallContext& c)
{
    std::u16string text;
    double count = 0;
    if (!ArgumentCountIn(c, 2, 2) || !RequireText(0, c, text) || !GetCount(1, c, count, false, 0))
        return 0;
    // The product is taken in double, so a large count can't overflow an integer, and the check
    // runs before anything is built.
    if (!text.empty() && count * static_cast<double>(text.size()) > static_cast<double>(kMaxTextLength)) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    std::u16string out;
    // An empty text skips the loop, which would otherwise spin through a count that the length
    // check above doesn't limit.
    if (!text.empty())
        for (double i = 0; i < count; ++i)
            out += text;
    *c.result = out;
    return 0;
}

// Replaces every occurrence of old, or only the instance-th one.
uint8_t Substitute(CCallContext& c)
{
    std::u16string text, old, replacement;
    double instance = 0;
    if (!ArgumentCountIn(c, 3, 4) || !RequireText(0, c, text) || !RequireText(1, c, old) ||
        !RequireText(2, c, replacement) || !GetCount(3, c, instance, true, 1))
        return 0;
    // An empty old would match at the same index forever, as from would never advance.
    if (old.empty()) {
        *c.result = text;
        return 0;
    }
    std::u16string out;
    size_t from = 0, seen = 0;
    // The search resumes after each match in the source text, so matches don't overlap and
    // replacements are not searched again: "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t at = text.find(old); at != std::u16string::npos; at = text.find(old, from)) {
        ++seen;
        // An instance of 0 means the argument was left out and every match is replaced. Otherwise
        // the other matches are copied back: "a-b-c" with "-", "+" and instance 2 builds "a-",
        // then "a-b+", then "a-b+c".
        const bool replace = instance == 0 || static_cast<double>(seen) == instance;
        out.append(text, from, at - from);
        out += replace ? replacement : old;
        from = at + old.size();
        if (out.size() > kMaxTextLength) {
            c.SetError(Error::ErrorValue);
            return 0;
        }
    }
    out.append(text, from, std::u16string::npos);
    // The tail after the last match is added outside the loop, so the length is tested once more.
    if (out.size() > kMaxTextLength) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    *c.result = out;
    return 0;
}

uint8_t Text(CCallContext& c)
{
    if (!ArgumentCountIn(c, 2, 2))
        return 0;
    const _st_variant value = GetValue(0, c);
    std::u16string format;
    if (c.ResultIsError() || !RequireText(1, c, format))
        return 0;
    double number = value.IsNumber() ? value.ToDouble() : 0;
    std::u16string out;
    // True for values that have no number to format. A string that ReadNumberText can read fills
    // number and goes on to the numeric path below, as if the number had been given.
    if (!value.IsNumber() && !(value.IsString() && Utils::ReadNumberText(value.GetString(), number, c.DateOffset()))) {
        // A text goes to the code's text section when there is a formatter to read it.
        if (const TextFormatter formatter = InstalledTextFormatter(); formatter && value.IsString()) {
            formatter(value, format, c.DateOffset() != 0, out);
            *c.result = out;
        } else if (value.IsString()) {
            *c.result = value;
        } else {
            *c.result = Utils::ValueToText(value);
        }
        return 0;
    }
    // A real number is handed over unchanged, while a number read from a string is wrapped in a
    // new value. Without an installed formatter, FormatNumberText does the work.
    if (const TextFormatter formatter = InstalledTextFormatter()) {
        if (!formatter(value.IsNumber() ? value : _st_variant(number), format, c.DateOffset() != 0, out))
            c.SetError(Error::ErrorValue);
        else
            *c.result = out;
        return 0;
    }
    if (!FormatNumberText(number, format, out)) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    *c.result = out;
    return 0;
}

// Removes leading and trailing spaces and joins inner runs of spaces into one.
uint8_t Trim(CCallContext& c)
{
    std::u16string text;
    if (!ArgumentCountIn(c, 1, 1) || !RequireText(0, c, text))
        return 0;
    std::u16string out;
    bool pendingSpace = false;
    for (char16_t ch : text) {
        if (ch == u' ') {
            // A space is only remembered, and written when a later character follows. With nothing
            // written yet it is dropped, and at the end it is never flushed, so "  a  b " becomes
            // "a b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out += u' ';
        pendingSpace = false;
        out += ch;
    }
    *c.result = out;
    return 0;
}

// The number a whole text stands for: plain numbers (with thousands
// separators), percentages, dates and times. Anything else is #VALUE!.
uint8_t Value(CCallContext& c)
{
    if (!ArgumentCountIn(c, 1, 1))
        return 0;
    const _st_variant value = GetValue(0, c);
    if (c.ResultIsError())
        return 0;
    if (value.IsNumber()) {
        *c.result = value.ToDouble();
        return 0;
    }
    if (value.IsEmpty()) {
        *c.result = 0.0;
        return 0;
    }
    if (!value.IsString()) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    double number = 0;
    if (Utils::ReadNumberText(value.GetString(), number, c.DateOffset()))
        *c.result = number;
    else
        c.SetError(Error::ErrorValue);
    return 0;
}

// Base conversions: ten digits at most, the top bit of ten-digit binary or
// hexadecimal numbers being the sign (two's complement over 10 or 40 bits).
constexpr double kLimit40 = 549755813888.0;  // 2^39

// Shared by the BIN2 and HEX2 handlers, including the argument count check; maxArguments lets
// Bin2Hex admit its places argument. An empty text reads as 0. On false the error is already set.
bool ReadBase(CCallContext& c, int base, double& out, uint16_t maxArguments = 1)
{
    std::u16string text;
    if (!ArgumentCountIn(c, 1, maxArguments) || !RequireText(0, c, text))
        return false;
    if (text.size() > 10) {
        c.SetError(Error::ErrorNum);
        return false;
    }
    double value = 0;
    for (char16_t ch : text) {
        int digit = -1;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        // Catches both characters that are no digit at all, left at -1, and digits too large for
        // the base, such as 2 in binary.
        if (digit < 0 || digit >= base) {
            c.SetError(Error::ErrorNum);
            return false;
        }
        value = value * base + digit;
    }
    // The span of ten digits: 2^10 for binary, 2^40 for hexadecimal. "1111111111" in binary is
    // 1023, less 1024 is -1, while the nine-digit "111111111" stays 511.
    const double full = base == 2 ? 1024.0 : 2 * kLimit40;
    if (text.size() == 10 && value >= full / 2)
        value -= full;
    out = value;
    return true;
}

bool WriteHex(CCallContext& c, double number, double places, bool hasPlaces)
{
    number = std::trunc(number);
    // The range of a signed 40-bit number, -2^39 to 2^39 - 1.
    if (number < -kLimit40 || number >= kLimit40) {
        c.SetError(Error::ErrorNum);
        return false;
    }
    // Adding 2^40 gives the two's complement pattern: -1 becomes FFFFFFFFFF and -2^39 becomes
    // 8000000000, so a negative number always has ten digits.
    uint64_t bits = number < 0 ? static_cast<uint64_t>(number + 2 * kLimit40) : static_cast<uint64_t>(number);
    std::u16string digits;
    // The body runs at least once so that 0 gives "0". Remainders arrive lowest digit first, hence
    // the insertion at the front.
    do {
        digits.insert(digits.begin(), u"0123456789ABCDEF"[bits % 16]);
        bits /= 16;
    } while (bits != 0);
    // Places pad a positive number; a negative one shows all ten digits,
    // but its places must still be from 1 to 10.
    if (hasPlaces) {
        places = std::trunc(places);
        // Refusing places smaller than the digit count also keeps the subtraction below from
        // wrapping. 10 with 4 places gives "000A"; 255 with 1 place is an error.
        if (places < 1 || places > 10 || (number >= 0 && static_cast<double>(digits.size()) > places)) {
            c.SetError(Error::ErrorNum);
            return false;
        }
        if (number >= 0)
            digits.insert(0, static_cast<size_t>(places) - digits.size(), u'0');
    }
    *c.result = digits;
    return true;
}

uint8_t Dec2Hex(CCallContext& c)
{
    double number = 0, places = 0;
    if (!ArgumentCountIn(c, 1, 2) || !GetNumber(0, c, number) || !GetNumber(1, c, places, true))
        return 0;
    WriteHex(c, number, places, c.ArgumentCount() == 2);
    return 0;
}

uint8_t Bin2Dec(CCallContext& c)
{
    double value = 0;
    if (ReadBase(c, 2, value))
        *c.result = value;
    return 0;
}

uint8_t Bin2Hex(CCallContext& c)
{
    double value = 0, places = 0;
    // The binary text is read first, so its error wins over one in places. The value lies between
    // -512 and 511, well inside the range WriteHex accepts.
    if (ReadBase(c, 2, value, 2) && GetNumber(1, c, places, true))
        WriteHex(c, value, places, c.ArgumentCount() == 2);
    return 0;
}

uint8_t Hex2Dec(CCallContext& c)
{
    double value = 0;
    if (ReadBase(c, 16, value))
        *c.result = value;
    return 0;
}

// Search is listed under two ids, so SEARCHB counts positions in UTF-16 units just as SEARCH does.
const CFunctionEntry kText[] = {
    {500, Char, {"CHAR"}},
    {501, Code, {"CODE"}},
    {502, Concatenate, {"CONCATENATE"}},
    {503, Find, {"FIND"}},
    {504, Len, {"LEN"}},
    {505, Left, {"LEFT"}},
    {506, Lower, {"LOWER"}},
    {507, Mid, {"MID"}},
    {508, Proper, {"PROPER"}},
    {509, Rept, {"REPT"}},
    {510, Right, {"RIGHT"}},
    {511, Search, {"SEARCH"}},
    {512, Search, {"SEARCHB"}},
    {513, Substitute, {"SUBSTITUTE"}},
    {514, Text, {"TEXT"}},
    {515, Trim, {"TRIM"}},
    {516, Value, {"VALUE"}},
    {517, Upper, {"UPPER"}},
    {518, Dec2Hex, {"DEC2HEX"}},
    {519, Bin2Dec, {"BIN2DEC"}},
    {520, Bin2Hex, {"BIN2HEX"}},
    {521, Hex2Dec, {"HEX2DEC"}},
};

} // namespace

// The span points at the static table, so it stays valid for the life of the program.
std::span<const CFunctionEntry> TextFunctions() { return kText; }

} // namespace FunctionFactory
