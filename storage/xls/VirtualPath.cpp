/*
 * Tests and decodes the encoded path of a supporting book. IsDdeOrOle and IsVolume check the form
 * of a text, both by way of IsFileNameCharacter, while Decode turns it into a file path: it picks
 * the starting folder from the first two characters and leaves the rest to PosixSteps.
 */
#include "storage/xls/VirtualPath.h"

namespace Xls::VirtualPath {

bool IsFileNameCharacter(char16_t c)
{
    if (c < 32)
        return false;
    switch (c) {
    case u'"': case u'*': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\': case u'|': return false;
    default: return true;
    }
}

bool IsDdeOrOle(std::u16string_view text)
{
    bool separator = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // At the very start character 3 is no separator; being below 32, it then fails the text.
        if (text[i] == 3 && i > 0)
            separator = true;
        else if (!IsFileNameCharacter(text[i]))
            return false;
    }
    return separator;
}

bool IsVolume(std::u16string_view text)
{
    if (text.size() < 2 || text[0] != 1)
        return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!IsFileNameCharacter(text[i]))
            return false;
    return true;
}

namespace {

// The folders and file of an encoded text in POSIX form.
std::u16string PosixSteps(std::u16string_view steps)
{
    std::u16string path;
    for (const char16_t c : steps) {
        if (c == 3)
            path += u'/';
        else if (c == 4)
            path += u"../";
        else if (c >= 32)
            path += c;
    }
    return path;
}

std::u16string FolderOf(std::u16string_view file)
{
    const std::size_t slash = file.find_last_of(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(file.substr(0, slash + 1));
}

} // namespace

std::u16string Decode(std::u16string_view text, std::u16string_view loadedPath)
{
    // The accesses to text[1] and substr(3) below rely on these three characters. Characters 1, 1
    // and C, then dir, character 3 and f give /dir/f.
    if (text.size() <= 2)
        return {};
    if (text[0] != 1)
        return std::u16string(text);
    // A drive letter has no meaning here: a volume path starts at the root.
    if (text[1] == 1)
        return u"/" + PosixSteps(text.substr(3));
    if (text[1] == 2)
        return u"/" + PosixSteps(text.substr(2));
    return FolderOf(loadedPath) + PosixSteps(text.substr(1));
}

} // namespace Xls::VirtualPath
