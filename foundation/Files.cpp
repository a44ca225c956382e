/*
 * Reads and writes whole files and creates folders by converting each path with SystemPath and
 * passing it to the platform layer. An empty result of that conversion means failure, and the
 * platform is then not called.
 */
#include "foundation/Files.h"

#include "foundation/FilePaths.h"
#include "foundation/Utf.h"
#include "platform/FileSystem.h"

namespace Utils {

bool ReadFile(std::u16string_view path, std::vector<uint8_t>& bytes)
{
    const std::string system = SystemPath(path);
    return !system.empty() && Platform::ReadWholeFile(system, bytes);
}

bool WriteFile(std::u16string_view path, const std::vector<uint8_t>& bytes)
{
    const std::string system = SystemPath(path);
    return !system.empty() && Platform::WriteWholeFile(system, bytes.data(), bytes.size());
}

bool CreateDirectories(std::u16string_view path)
{
    // Without this, "a/b/" would give "a/b" as its own parent. A lone "/" is kept.
    while (path.size() > 1 && path.back() == u'/')
        path.remove_suffix(1);
    if (path.empty())
        return false;
    const std::string folder = SystemPath(path);
    if (folder.empty())
        return false;
    if (Platform::IsDirectory(folder))
        return true;
    const size_t slash = path.rfind(u'/');
    // Parents come first: "/a/b" recurses for "/a", whose slash at 0 ends the recursion.
    if (slash != std::u16string_view::npos && slash > 0 && !CreateDirectories(path.substr(0, slash)))
        return false;
    return Platform::MakeDirectory(folder);
}

std::u16string GetTempFolder() { return DecodeUtf8(Platform::TempFolder()); }

} // namespace Utils
