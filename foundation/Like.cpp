/*
 * Matches in two stages: the pattern is first cut into tokens, then Like walks text and tokens
 * side by side with one index each. MatchesOne decides whether a token accepts a character and
 * leaves lists to InList. A "*" is handled in the walk itself, by remembering where to resume.
 */
#include "foundation/Like.h"

#include "foundation/CharCase.h"

#include <vector>

namespace Utils {
namespace {

constexpr size_t kNotFound = std::u16string_view::npos;

struct Token {
    enum Kind { Literal, AnyChar, Digit, AnyRun, List };
    explicit Token(Kind k, char16_t c = 0) : kind(k), literal(c) {}

    Kind kind;
    char16_t literal;
    bool negated = false;
    // A view into the pattern, so tokens must not outlive it.
    std::u16string_view items; // of a list, without brackets and "!"
};

std::vector<Token> Tokenize(std::u16string_view pattern)
{
    std::vector<Token> tokens;
    for (size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'[') {
            Token list(Token::List);
            size_t begin = i + 1;
            if (begin < pattern.size() && pattern[begin] == u'!') {
                list.negated = true;
                ++begin;
            }
            // The search starts after any "!", so "[]" is an empty list that matches no character
            // and "[!]" matches any single one.
            const size_t close = pattern.find(u']', begin);
            const size_t end = close == kNotFound ? pattern.size() : close;
            list.items = pattern.substr(begin, end - begin);
            tokens.push_back(list);
            i = close == kNotFound ? end : end + 1;
            continue;
        }
        switch (c) {
        case u'?': tokens.emplace_back(Token::AnyChar); break;
        case u'#': tokens.emplace_back(Token::Digit); break;
        case u'*': tokens.emplace_back(Token::AnyRun); break;
        default: tokens.emplace_back(Token::Literal, c); break;
        }
        ++i;
    }
    return tokens;
}

bool InList(std::u16string_view items, char16_t c)
{
    for (size_t i = 0; i < items.size();) {
        // A range needs a character on both sides of the '-'. In "a-c-e" the range a to c is taken
        // first, then '-' and 'e' stand for themselves; a '-' at either end is also literal.
        if (i + 2 < items.size() && items[i + 1] == u'-') {
            if (c >= items[i] && c <= items[i + 2])
                return true;
            i += 3;
        } else {
            if (c == items[i])
                return true;
            ++i;
        }
    }
    return false;
}

bool MatchesOne(const Token& token, char16_t c, bool ignoreCase)
{
    switch (token.kind) {
    case Token::Literal: return c == token.literal || (ignoreCase && ToUpper(c) == ToUpper(token.literal));
    case Token::AnyChar: return true;
    case Token::Digit: return c >= u'0' && c <= u'9';
    case Token::List: return InList(token.items, c) != token.negated;
    case Token::AnyRun: break;
    }
    return false;
}

} // namespace

bool Like(std::u16string_view text, std::u16string_view pattern, bool ignoreCase, bool trimSpaces)
{
    if (trimSpaces) {
        const size_t first = text.find_first_not_of(u' ');
        // Text made only of spaces becomes empty, which still matches "" or "*".
        text = first == kNotFound ? std::u16string_view() : text.substr(first, text.find_last_not_of(u' ') - first + 1);
    }
    const std::vector<Token> tokens = Tokenize(pattern);
    // Every token but "*" takes exactly one character, so on a mismatch it is
    // enough to let the latest "*" take one more character and retry.
    size_t t = 0, k = 0;
    // lastRun is the token index of the latest "*", and runEnd is the text position just after
    // what it has taken so far.
    size_t lastRun = kNotFound, runEnd = 0;
    while (t < text.size()) {
        if (k < tokens.size() && tokens[k].kind == Token::AnyRun) {
            lastRun = k++;
            runEnd = t;
        } else if (k < tokens.size() && MatchesOne(tokens[k], text[t], ignoreCase)) {
            ++t;
            ++k;
        } else if (lastRun != kNotFound) {
            // For "aab" against "*ab", the 'b' token fails at position 1; the "*" then takes the
            // first 'a', and matching restarts at position 1 with the 'a' token and succeeds.
            k = lastRun + 1;
            t = ++runEnd;
        } else {
            return false;
        }
    }
    // With the text used up, remaining "*" tokens match nothing; any other token left over means
    // no match.
    while (k < tokens.size() && tokens[k].kind == Token::AnyRun)
        ++k;
    return k == tokens.size();
}

} // namespace Utils
