/*
 * Converts string constants between their quoted spelling in a formula and the characters they
 * stand for, one function reading UTF-8 and the other writing UTF-16.
 */
#include "formula/StringConstant.h"

#include "foundation/Utf.h"

namespace FormulaParser {

std::optional<std::u16string> UnquoteString(std::string_view lexem)
{
    if (lexem.size() < 2 || lexem[0] != '"')
        return std::nullopt;
    std::string inner;
    inner.reserve(lexem.size());
    for (size_t i = 1; i < lexem.size(); ++i) {
        // Comparing single bytes is enough, because in UTF-8 the byte of a quote never occurs
        // inside a longer character.
        if (lexem[i] != '"') {
            inner.push_back(lexem[i]);
            continue;
        }
        if (i + 1 == lexem.size())
            return Utils::DecodeUtf8(inner);
        if (lexem[i + 1] != '"')
            return std::nullopt;
        inner.push_back('"');
        ++i;
    }
    return std::nullopt;
}

std::u16string QuoteString(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + 2);
    out.push_back(u'"');
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'"')
            out.push_back(u'"');
    }
    out.push_back(u'"');
    return out;
}

} // namespace FormulaParser
