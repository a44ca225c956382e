// Built-ins on texts, conversions, arrays and type tests. Texts are read as
// "&" writes them, numbers as the numeric built-ins read them (a numeric text
// is its number), and failures raise run-time error 95 with the function's
// name, leaving the result Empty.

#include "vba/Builtins.h"

#include "vba/BuiltinArguments.h"
#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/Operators.h"
#include "vba/ValueReaders.h"
#include "vba/Variables.h"
#include "vba/VbObject.h"

#include "foundation/NumberText.h"
#include "foundation/Strings.h"
#include "foundation/VariantArray.h"
#include "formula/NumberReader.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace VBE {

namespace builtins_text_detail {

using namespace BuiltinArguments;

// The value behind references and default members; null when there is none.
const _st_variant* Plain(const _st_variant* value, _st_variant& holder)
{
    // A null value is answered here and not passed to Resolve. The holder belongs to the caller
    // because the returned pointer may point into it, so it must live as long as the pointer is
    // used.
    return value ? Readers::Resolve(value, holder) : nullptr;
}

// Only the 26 letters a to z change, by the fixed distance of 32; an accented letter stays as it
// is. All case handling in these functions rests on this pair.
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The text is taken by value, so a caller that no longer needs its own can move it in and have it
// changed in place.
std::u16string Upper(std::u16string text)
{
    for (char16_t& c : text)
        c = AsciiUpper(c);
    return text;
}

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        c = AsciiLower(c);
    return text;
}

// The folding works character by character and can't change a length, so texts of different sizes
// differ without a closer look.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// A one-dimensional array: 0 To n - 1 by 0 To 0.
_st_variant::Array& MakeList(_st_variant& result, std::size_t count)
{
    // An empty list gets no column either, and its column bounds are set by hand to 0 To -1, so
    // that UBound for dimension 2 gives -1.
    _st_variant::Array& array = result.SetArray(static_cast<std::uint32_t>(count), count ? 1u : 0u);
    if (!count) {
        array.firstColumn = 0;
        array.lastColumn = -1;
    }
    return array;
}

// Gives one slot for each name, in the order of the list, with null where the call has no such
// argument. Callers index the slots without looking at the size, so the names list and the indexes
// must be changed together.
std::vector<_st_variant*> Map(const CArguments& arguments, const std::vector<std::u16string>& names)
{
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    return slots;
}

void Asc(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"Asc: Wrong number of arguments");
    const std::u16string text = Text(arguments.Value(0));
    if (text.empty())
        return Fail(u"Asc: Argument is empty");
    // The value is the first UTF-16 code unit, from 0 to 65535. A character beyond that range is
    // stored as two units, and only the first is reported.
    result = static_cast<double>(text[0]);
}

void Chr(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"Chr: Wrong number of arguments");
    result = std::u16string(1, CharacterOf(arguments.Value(0)));
}

void CStr(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"expression"};
    // The usual call, one positional argument, needs no mapping by name:
    // CStr runs in the innermost loops of text building.
    const CArguments::Entry* only = arguments.Count() == 1 ? &arguments.At(0) : nullptr;
    // An entry without a name, or with an empty one, is positional. A named argument, or another
    // number of arguments, takes the slower way through Map.
    if (only && (!only->name || only->name->empty())) {
        result = Text(only->value);
        return;
    }
    result = Text(Map(arguments, names)[0]);
}

// CInt and CLng differ only in the target type given to ConvertForStore. A missing argument
// converts as 0. If the conversion is refused, the result isn't touched and stays Empty; otherwise
// it is stored as a double.
void CInt(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"expression"};
    _st_variant holder;
    const _st_variant* plain = Plain(Map(arguments, names)[0], holder);
    _st_variant converted;
    if (ConvertForStore(TypeInteger, plain ? *plain : _st_variant(0.0), converted, nullptr))
        result = converted.ToDouble();
}

void CLng(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"expression"};
    _st_variant holder;
    const _st_variant* plain = Plain(Map(arguments, names)[0], holder);
    _st_variant converted;
    if (ConvertForStore(TypeLong, plain ? *plain : _st_variant(0.0), converted, nullptr))
        result = converted.ToDouble();
}

void CVErr(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"CVErr: Wrong number of arguments");
    // -1 doubles as the mark for a missing code, so an explicit -1 is refused too.
    const std::int32_t code = Whole(arguments.Value(0), -1);
    if (code == -1)
        return Fail(u"CVErr: Invalid error code");
    result.SetError(static_cast<std::uint32_t>(code));
}

void InStr(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"start", u"string1", u"string2", u"compare"};
    std::vector<_st_variant*> slots = Map(arguments, names);
    // Without a start the positional texts move up one place.
    const bool hasStart = slots[2] != nullptr;
    if (!hasStart) {
        // The moves run from the last slot back to the first; the other way round, slot 0 would be
        // copied into both places. InStr("abc", "b") thus ends with "abc" as the text, "b" as the
        // match and no start.
        slots[2] = slots[1];
        slots[1] = slots[0];
        slots[0] = nullptr;
    }
    const std::int32_t start = Whole(slots[0], 1);
    const std::u16string text = Text(slots[1]);
    const std::u16string match = Text(slots[2]);
    // Any compare value other than 0 ignores case, for the letters A to Z only.
    const bool ignoreCase = Whole(slots[3], 0) != 0;
    if (start < 1)
        return Fail(u"InStr: Invalid start position", 5);
    // A start past the text finds nothing. An empty match may also stand just behind the last
    // character: in a text of three characters, start 4 gives 4 and start 5 gives 0.
    if (text.empty() || static_cast<std::size_t>(start) > text.size() + (match.empty() ? 1 : 0)) {
        result = 0.0;
        return;
    }
    if (match.empty()) {
        result = static_cast<double>(start);
        return;
    }
    // Positions count from 1 outside and from 0 here. In "banana" a search for "an" from 3 begins
    // at index 2, matches at index 3 and returns 4. The bound is written as a sum because
    // text.size() - match.size() would wrap around for a match longer than the text.
    for (std::size_t at = static_cast<std::size_t>(start) - 1; at + match.size() <= text.size(); ++at) {
        const std::u16string_view piece(text.data() + at, match.size());
        if (ignoreCase ? SameIgnoringCase(piece, match) : piece == match) {
            result = static_cast<double>(at + 1);
            return;
        }
    }
    result = 0.0;
}

void InStrRev(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"stringcheck", u"stringmatch", u"start", u"compare"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    const std::u16string text = Text(slots[0]);
    const std::u16string match = Text(slots[1]);
    const std::int32_t start = Whole(slots[2], -1);
    if (text.empty()) {
        result = 0.0;
        return;
    }
    if (match.empty()) {
        result = static_cast<double>(start);
        return;
    }
    // This must come before the subtraction below, which is unsigned and would wrap around.
    if (match.size() > text.size()) {
        result = 0.0;
        return;
    }
    // A start limits where the match may end.
    std::size_t last = text.size() - match.size() + 1;
    // In "banana" with match "an", last is 6 - 2 + 1 = 5 and the answer is 4. With start 4, last
    // becomes 4 - 2 + 1 = 3 and the answer is 2. A start shorter than the match gives 0, so the
    // loop doesn't run. A start at or past the end changes nothing.
    if (start > 0 && static_cast<std::size_t>(start) < text.size())
        last = static_cast<std::size_t>(start) >= match.size() ? static_cast<std::size_t>(start) - match.size() + 1 : 0;
    // Positions count from 1, so the loop ends at 0 and the unsigned counter is never lowered past
    // it.
    for (std::size_t position = last; position >= 1; --position) {
        if (SameIgnoringCase(std::u16string_view(text.data() + position - 1, match.size()), match)) {
            result = static_cast<double>(position);
            return;
        }
    }
    result = 0.0;
}

void LCase(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"LCase: wrong number of arguments");
    result = Lower(Text(arguments.Value(0)));
}

void UCase(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"UCase: wrong number of arguments");
    result = Upper(Text(arguments.Value(0)));
}

// A text argument read where it stands, with no copy (Left, Right, Mid and
// Len run in loops and recursions over long texts): a built-in's arguments
// are the call's own values, which hold the text until it returns. Another
// value is converted into `converted`.
[[gnu::always_inline]] inline std::u16string_view TextArgument(const _st_variant* value, std::u16string& converted)
{
    // The view points into the argument's own text. In the other case it points into converted, so
    // callers declare that string outside and keep it for as long as they use the view.
    if (value && value->IsString())
        return value->GetString();
    converted = Text(value);
    return converted;
}

void Left(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 2)
        return Fail(u"Left: wrong number of arguments");
    std::u16string converted;
    const std::u16string_view text = TextArgument(arguments.Value(0), converted);
    const std::int32_t count = Whole(arguments.Value(1), 0);
    // A negative count must be stopped before the cast, which would turn it into a huge length.
    if (count < 0)
        return Fail(u"Left: Invalid length", 5);
    // substr stops at the end of the text, so a count beyond it gives the whole text: Left("abc",
    // 10) is "abc".
    result = text.substr(0, static_cast<std::size_t>(count));
}

void Right(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 2)
        return Fail(u"Right: wrong number of arguments");
    std::u16string converted;
    const std::u16string_view text = TextArgument(arguments.Value(0), converted);
    const std::int32_t count = Whole(arguments.Value(1), 0);
    if (count < 0)
        return Fail(u"Right: Invalid length", 5);
    // Limiting the count to the text's length keeps the next subtraction from wrapping:
    // Right("abc", 5) keeps 3 characters and starts at 0.
    const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(count));
    result = text.substr(text.size() - kept);
}

void Mid(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() < 2 || arguments.Count() > 3)
        return Fail(u"Mid: wrong number of arguments");
    std::u16string converted;
    const std::u16string_view text = TextArgument(arguments.Value(0), converted);
    const std::int32_t start = Whole(arguments.Value(1), 0);
    // The start counts from 1 and must lie inside the text, which makes start - 1 a valid offset;
    // substr throws for an offset beyond the end.
    if (start < 1 || static_cast<std::size_t>(start) > text.size())
        return Fail(u"Mid: Invalid start position");
    // Without a third argument the piece runs to the end of the text. Mid("abcdef", 3, 2) takes
    // offset 2 and length 2, giving "cd".
    std::size_t length = std::u16string::npos;
    if (arguments.Count() == 3) {
        const std::int32_t given = Whole(arguments.Value(2), 0);
        if (given < 0)
            return Fail(u"Mid: Invalid length", 5);
        length = static_cast<std::size_t>(given);
    }
    result = text.substr(static_cast<std::size_t>(start) - 1, length);
}

void Len(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"Len: wrong number of arguments");
    std::u16string converted;
    result = static_cast<double>(TextArgument(arguments.Value(0), converted).size());
}

// Only the blank character is removed; tabs and line breaks stay. In a text of nothing but blanks,
// first meets end, the second loop has nothing left to do, and the result is empty.
std::u16string Trimmed(std::u16string text, bool leading, bool trailing)
{
    std::size_t first = 0;
    std::size_t end = text.size();
    while (leading && first < end && text[first] == u' ')
        ++first;
    while (trailing && end > first && text[end - 1] == u' ')
        --end;
    return text.substr(first, end - first);
}

void LTrim(const CArguments& arguments, _st_variant& result)
{
    // Without an argument the result stays Empty and no error is raised; RTrim and Trim do the
    // same.
    if (arguments.Count())
        result = Trimmed(Text(arguments.Value(0)), true, false);
}

void RTrim(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count())
        result = Trimmed(Text(arguments.Value(0)), false, true);
}

void Trim(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count())
        result = Trimmed(Text(arguments.Value(0)), true, true);
}

void Replace(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"expression", u"find", u"replace", u"start", u"count"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    std::u16string text = Text(slots[0]);
    const std::u16string find = Text(slots[1]);
    const std::u16string replacement = Text(slots[2]);
    // -1 means no limit on the number of replacements.
    const std::int32_t count = Whole(slots[4], -1);
    // Only a longer replacement can make the text grow, so otherwise the count isn't needed. An
    // empty find is left out, as it would match at every place without moving on.
    if (!find.empty() && replacement.size() > find.size()) {
        // The length it would grow to, before any of it is made.
        std::size_t length = text.size();
        std::int32_t found = 0;
        // Counts the matches without changing the text, each search going on behind the last
        // match, so "aa" is found once in "aaa". A count of -1 never equals found, so all are
        // counted. Doubling the dashes of "a-b-c" gives 5 + 2 * 1 = 7.
        for (std::size_t at = text.find(find); at != std::u16string::npos && found != count;
             at = text.find(find, at + find.size()), ++found)
            length += replacement.size() - find.size();
        if (length > CEngine::Instance().maxStringLength)
            return Fail(OutOfStringSpace, 14);
    }
    if (!find.empty())
        Utils::ReplaceAll(text, find, replacement, count);
    result = text;
}

void Split(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"expression", u"delimiter", u"limit", u"compare"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    const std::int32_t limit = Whole(slots[2], -1);
    // A limit of 0 gives Empty and not an empty array.
    if (limit == 0)
        return;
    const std::u16string text = Text(slots[0]);
    // The delimiter defaults to a blank; an empty one keeps the text whole.
    const std::u16string delimiter = slots[1] ? Text(slots[1]) : std::u16string(u" ");
    std::vector<std::u16string> pieces;
    // An empty text has no pieces at all, so the result is an array without elements and not one
    // with a single empty text.
    if (text.empty())
        pieces.clear();
    else if (delimiter.empty())
        pieces.push_back(text);
    else
        Utils::Split(text, delimiter, pieces);
    if (limit > 0 && pieces.size() > static_cast<std::size_t>(limit))
        pieces.resize(static_cast<std::size_t>(limit));
    _st_variant::Array& array = MakeList(result, pieces.size());
    // The list has one column, so the row number is also the index into elements.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        array.elements[i] = pieces[i];
}

void Str(const CArguments& arguments, _st_variant& result)
{
    if (!arguments.Count())
        return;
    const double number = Number(arguments.Value(0), 0);
    // Adding 0.0 turns a negative zero into plain zero, so its text can't begin with a minus sign.
    std::u16string text = VbaNumberText(number + 0.0);
    // Str drops the zero before the point: " .24", "-.5".
    const std::size_t zero = text[0] == u'-' ? 1 : 0;
    // The size test comes first so that the character behind the zero exists; a plain "0" has none
    // and stays. A zero not followed by a point, as in "0", is not dropped.
    if (text.size() > zero + 1 && text[zero] == u'0' && text[zero + 1] == u'.')
        text.erase(zero, 1);
    // Numbers from 0 up get a blank where the minus sign would stand: 12 gives " 12" and -12 gives
    // "-12".
    result = number >= 0 ? u" " + text : text;
}

void StrComp(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"string1", u"string2", u"compare"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    std::u16string first = Text(slots[0]);
    std::u16string second = Text(slots[1]);
    // Any compare value other than 0 ignores case by lowering both texts first.
    if (Whole(slots[2], 0) != 0) {
        first = Lower(std::move(first));
        second = Lower(std::move(second));
    }
    // The order follows the UTF-16 code units and no language's alphabet: "a" (97) comes after "B"
    // (66), giving 1. With case ignored, "a" comes before "b" and the result is -1.
    const int order = first.compare(second);
    result = order < 0 ? -1.0 : (order > 0 ? 1.0 : 0.0);
}

void StrConv(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"string", u"conversion", u"lcid"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    std::u16string text = Text(slots[0]);
    switch (Whole(slots[1], 0)) {
    case 1: text = Upper(std::move(text)); break;
    case 2: text = Lower(std::move(text)); break;
    case 3: {
        // Set at the beginning so that the first letter counts as the start of a word. "new york"
        // becomes "New York".
        bool wordStart = true;
        for (char16_t& c : text) {
            // A blank, a line feed or a tab ends a word; a hyphen or an apostrophe does not.
            const bool gap = c == u' ' || c == u'\n' || c == u'\t';
            if (wordStart && !gap)
                c = AsciiUpper(c);
            wordStart = gap;
        }
        break;
    }
    // Any other conversion number gives the text back unchanged.
    default: break;
    }
    result = text;
}

void String(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() < 1 || arguments.Count() > 2)
        return Fail(u"String: Wrong number of arguments");
    const std::int32_t count = Whole(arguments.Value(0), 0);
    if (count < 0)
        return Fail(u"String: Invalid count", 5);
    // Checked before the text is built, so a huge count raises "out of string space" without
    // taking the memory. Space does the same.
    if (static_cast<std::size_t>(count) > CEngine::Instance().maxStringLength)
        return Fail(OutOfStringSpace, 14);
    char16_t code = 0;
    _st_variant holder;
    if (const _st_variant* character = Plain(arguments.Value(1), holder)) {
        // A number is used as a character code with its low 16 bits, so 65 and 65601 both give
        // "A". A text gives its first character: String(3, "xy") is "xxx". Anything else leaves
        // code 0.
        if (character->IsNumber())
            code = static_cast<char16_t>(static_cast<std::int64_t>(character->ToDouble()) & 0xFFFF);
        else if (character->IsString() && !character->GetString().empty())
            code = character->GetString()[0];
    }
    result = std::u16string(static_cast<std::size_t>(count), code);
}

void Space(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"Space: Wrong number of arguments");
    // The fallback of -1 sends a missing count into the error for negative counts.
    const std::int32_t count = Whole(arguments.Value(0), -1);
    if (count < 0)
        return Fail(u"Space: Invalid count", 5);
    if (static_cast<std::size_t>(count) > CEngine::Instance().maxStringLength)
        return Fail(OutOfStringSpace, 14);
    result = std::u16string(static_cast<std::size_t>(count), u' ');
}

void Val(const CArguments& arguments, _st_variant& result)
{
    if (!arguments.Count())
        return Fail(u"Val: Missed argument");
    result = ReadVal(Text(arguments.Value(0)));
}

void TypeName(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"TypeName: Wrong number of arguments");
    // The value is looked at as passed, with nothing resolved, so an object is reported as an
    // object and not as the value of its default member.
    const _st_variant* value = arguments.Value(0);
    if (!value)
        return Fail(u"TypeName: Invalid argument");
    switch (value->Type()) {
    case VariantType::Number: result = u"Number"; return;
    case VariantType::String: result = u"String"; return;
    case VariantType::Boolean: result = u"Boolean"; return;
    case VariantType::Date: result = u"Date"; return;
    case VariantType::Array: result = u"Array"; return;
    case VariantType::Error: result = u"Error"; return;
    case VariantType::Empty: result = u"Empty"; return;
    case VariantType::Object: {
        _st_variant name;
        CVbObject* object = VbObjectOf(*value);
        // An object may name itself through a TypeName property. If it isn't a VB object, has no
        // such property or answers with something other than a text, the name is "Object".
        if (object && object->GetProperty(u"TypeName", name) && name.IsString())
            result = name;
        else
            result = u"Object";
        return;
    }
    default: result = u""; return;
    }
}

// Both choices are ordinary arguments, so both have been evaluated before this runs, whichever is
// returned.
void IIf(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 3)
        return Fail(u"IIf: wrong number of arguments.");
    _st_variant holder;
    const _st_variant* condition = Plain(arguments.Value(0), holder);
    // The truth rule of If: a number other than 0, True, the text "True".
    const bool truth = condition && condition->ToBool();
    // A missing choice leaves the result Empty.
    if (const _st_variant* chosen = arguments.Value(truth ? 1 : 2))
        result = *chosen;
}

void Choose(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() < 2)
        return;
    // The fallback of -1 turns a missing index into the invalid argument error below.
    const double index = Number(arguments.Value(0), -1);
    if (index < 0 || !std::isfinite(index))
        return Fail(u"Choose: invalid argument");
    // The index is itself argument 0, so choice n is argument n and needs no shift. Choose(2, "a",
    // "b") has three arguments and returns argument 2, "b". A fraction is cut, so 2.9 also means
    // 2.
    const auto position = static_cast<std::uint64_t>(index);
    if (position >= arguments.Count())
        return Fail(u"Choose: invalid index");
    if (const _st_variant* chosen = arguments.Value(static_cast<std::size_t>(position)))
        result = *chosen;
}

void MakeArray(const CArguments& arguments, _st_variant& result)
{
    _st_variant::Array& array = MakeList(result, arguments.Count());
    // An argument left out keeps its place, with the element as MakeList created it, so later
    // values don't move up.
    for (std::size_t i = 0; i < arguments.Count(); ++i)
        if (const _st_variant* value = arguments.Value(i))
            array.elements[i] = *value;
}

// Dimension 1 is the rows and dimension 2 the columns. Lists made by MakeList keep their elements
// in rows, so UBound of a three-element list is 2.
void Bound(const CArguments& arguments, _st_variant& result, bool upper)
{
    static const std::vector<std::u16string> names{u"arrayname", u"dimension"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    const std::u16string name = upper ? u"UBound" : u"LBound";
    if (!slots[0])
        return Fail(name + u": missed argument");
    const _st_variant::Array* array = slots[0]->GetArray();
    if (!array)
        return Fail(name + u": array expected");
    // The dimension defaults to 1, and any number other than 1 or 2 is refused.
    const std::int32_t dimension = Whole(slots[1], 1);
    if (dimension == 1)
        result = static_cast<double>(upper ? array->lastRow : array->firstRow);
    else if (dimension == 2)
        result = static_cast<double>(upper ? array->lastColumn : array->firstColumn);
    else
        Fail(name + u": Invalid dimension");
}

void LBound(const CArguments& arguments, _st_variant& result) { Bound(arguments, result, false); }
void UBound(const CArguments& arguments, _st_variant& result) { Bound(arguments, result, true); }

// Compares the tag of the value as passed, without resolving references or default members. A
// missing value counts as Empty, so it passes IsEmpty and fails the other tests.
bool TagTest(const CArguments& arguments, const char16_t* name, VariantType tag)
{
    if (arguments.Count() != 1) {
        Fail(std::u16string(name) + u": Wrong number of arguments");
        return false;
    }
    const _st_variant* value = arguments.Value(0);
    return value ? value->Type() == tag : tag == VariantType::Empty;
}

void IsArray(const CArguments& arguments, _st_variant& result)
{
    // With a wrong number of arguments TagTest is called for its error alone, and the result stays
    // Empty instead of becoming False. The three tests below follow the same pattern.
    if (arguments.Count() == 1)
        result = TagTest(arguments, u"IsArray", VariantType::Array);
    else
        TagTest(arguments, u"IsArray", VariantType::Array);
}

void IsEmpty(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() == 1)
        result = TagTest(arguments, u"IsEmpty", VariantType::Empty);
    else
        TagTest(arguments, u"IsEmpty", VariantType::Empty);
}

void IsError(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() == 1)
        result = TagTest(arguments, u"IsError", VariantType::Error);
    else
        TagTest(arguments, u"IsError", VariantType::Error);
}

void IsObject(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() == 1)
        result = TagTest(arguments, u"IsObject", VariantType::Object);
    else
        TagTest(arguments, u"IsObject", VariantType::Object);
}

void IsNumeric(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"IsNumeric: Wrong number of arguments");
    const _st_variant& value = ResolveValue(arguments.Value(0), true);
    // A text counts when the whole of it passes the number test, so the answer is about the
    // content and not only about the type.
    result = value.IsNumber() || (value.IsString() && Utils::IsNumber(value.GetString()));
}

void Rgb(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"red", u"green", u"blue"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    auto component = [](const _st_variant* value) {
        // Each part keeps its low 8 bits: 256 becomes 0 and -1 becomes 255. The cast to unsigned
        // comes first, so the mask works on a defined bit pattern for negative numbers.
        return static_cast<double>(static_cast<std::uint32_t>(Whole(value, 0)) & 0xFF);
    };
    // Red is the lowest byte and blue the highest: red 255, green 128 and blue 0 give 255 + 128 *
    // 256 = 33023.
    result = component(slots[0]) + component(slots[1]) * 256 + component(slots[2]) * 65536;
}

} // namespace builtins_text_detail

char16_t CharacterOf(const _st_variant* code)
{
    // The code keeps its low 16 bits: -1 gives 65535, and a missing code gives character 0. Chr
    // uses this, so it never fails on a code out of range.
    return static_cast<char16_t>(static_cast<std::uint32_t>(BuiltinArguments::Whole(code, 0)) & 0xFFFF);
}

void ImplementTextBuiltins(CBuiltinFunctions& table)
{
    using namespace builtins_text_detail;
    table.Implement(u"ASC", Asc);
    table.Implement(u"CHR", Chr);
    table.Implement(u"CSTR", CStr);
    table.Implement(u"CINT", CInt);
    table.Implement(u"CLNG", CLng);
    table.Implement(u"SPACE", Space);
    table.Implement(u"CVERR", CVErr);
    table.Implement(u"INSTR", InStr);
    table.Implement(u"INSTRREV", InStrRev);
    table.Implement(u"LCASE", LCase);
    table.Implement(u"UCASE", UCase);
    table.Implement(u"LEFT", Left);
    table.Implement(u"RIGHT", Right);
    table.Implement(u"MID", Mid);
    table.Implement(u"LEN", Len);
    table.Implement(u"LTRIM", LTrim);
    table.Implement(u"RTRIM", RTrim);
    table.Implement(u"TRIM", Trim);
    table.Implement(u"REPLACE", Replace);
    table.Implement(u"SPLIT", Split);
    table.Implement(u"STR", Str);
    table.Implement(u"STRCOMP", StrComp);
    table.Implement(u"STRCONV", StrConv);
    table.Implement(u"STRING", String);
    table.Implement(u"VAL", Val);
    table.Implement(u"TYPENAME", TypeName);
    table.Implement(u"IIF", IIf);
    table.Implement(u"CHOOSE", Choose);
    // The name in the table is what macros call; the C++ name may differ, as it does here.
    table.Implement(u"ARRAY", MakeArray);
    table.Implement(u"LBOUND", LBound);
    table.Implement(u"UBOUND", UBound);
    table.Implement(u"ISARRAY", IsArray);
    table.Implement(u"ISEMPTY", IsEmpty);
    table.Implement(u"ISERROR", IsError);
    table.Implement(u"ISOBJECT", IsObject);
    table.Implement(u"ISNUMERIC", IsNumeric);
    table.Implement(u"RGB", Rgb);
}

} // namespace VBE
