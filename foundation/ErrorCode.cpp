/*
 * Translates between error codes and their text through two constant tables. ErrorText and
 * ErrorTextLower share one linear search of kErrors, while ParseErrorLiteral scans its own list of
 * lower-case spellings. No state changes here, and the returned views point at string literals, so
 * callers may keep them.
 */
#include "foundation/ErrorCode.h"

namespace Spreadsheet {
namespace {

struct ErrorEntry {
    uint32_t code;
    std::u16string_view upper;
    std::u16string_view lower;
};

constexpr ErrorEntry kErrors[] = {
    {ErrorNull, u"#NULL!", u"#null!"},  {ErrorDiv0, u"#DIV/0!", u"#div/0!"}, {ErrorValue, u"#VALUE!", u"#value!"},
    {ErrorRef, u"#REF!", u"#ref!"},     {ErrorName, u"#NAME?", u"#name?"},   {ErrorNum, u"#NUM!", u"#num!"},
    {ErrorNA, u"#N/A", u"#n/a"},        {ErrorData, u"#DATA!", u""},
};

const ErrorEntry* Find(uint32_t code)
{
    for (const ErrorEntry& e : kErrors)
        if (e.code == code)
            return &e;
    // A null pointer marks an unknown code, because 0 is itself a valid one (ErrorNull).
    return nullptr;
}

// Folds A to Z of the text only, so the second argument must already be in lower case.
bool EqualsLower(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] + 0x20) : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

} // namespace

std::u16string_view ErrorText(uint32_t code)
{
    const ErrorEntry* e = Find(code);
    return e ? e->upper : std::u16string_view();
}

std::u16string_view ErrorTextLower(uint32_t code)
{
    const ErrorEntry* e = Find(code);
    return e ? e->lower : std::u16string_view();
}

uint32_t ParseErrorLiteral(std::string_view text)
{
    struct Literal {
        std::string_view lower;
        uint32_t code;
    };
    static constexpr Literal kLiterals[] = {
        {"#ref!", ErrorRef},   {"#name!", ErrorName}, {"#name?", ErrorName}, {"#value!", ErrorValue},
        {"#null!", ErrorNull}, {"#num!", ErrorNum},   {"#n/a", ErrorNA},     {"#div/0!", ErrorDiv0},
    };
    for (const Literal& l : kLiterals)
        if (EqualsLower(text, l.lower))
            return l.code;
    // ErrorData has no entry in the list, so "#DATA!" ends here too.
    return ErrorValue;
}

} // namespace Spreadsheet
