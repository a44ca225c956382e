/*
 * Splits paths by searching backwards for the last '/' and, within the file name, the last '.'.
 * SystemPath is the step from UTF-16 text to the bytes handed to the file system, and it rejects
 * bad text before converting.
 */
#include "foundation/FilePaths.h"

#include "foundation/Utf.h"

namespace Utils {
namespace {

std::u16string_view FileName(std::u16string_view path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::u16string GetFileFolder(std::u16string_view path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

std::u16string GetFileTitle(std::u16string_view path)
{
    // The folder is cut off first, so a dot in it does not count: "/a.b/c" has the title "c" and
    // no extension.
    const std::u16string_view name = FileName(path);
    return std::u16string(name.substr(0, name.rfind(u'.')));
}

std::u16string GetFileExtension(std::u16string_view path)
{
    const std::u16string_view name = FileName(path);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}

bool IsRelativePath(std::u16string_view path) { return path.empty() || path.front() != u'/'; }

std::u16string MakeAbsolutePath(std::u16string_view base, std::u16string_view path)
{
    // The empty path is tested separately because IsRelativePath counts it as relative, and the
    // base folder would be returned for it.
    if (path.empty() || !IsRelativePath(path))
        return std::u16string(path);
    return GetFileFolder(base) + std::u16string(path);
}

std::string SystemPath(std::u16string_view path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c == u'\0' || c == 0xFFFD || (c >= 0xDC00 && c <= 0xDFFF))
            return {};
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == path.size() || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF)
                return {};
            // Steps over the low half of a valid pair, so any low surrogate the test above meets
            // is unpaired.
            ++i;
        }
    }
    return ToUtf8(path);
}

} // namespace Utils
