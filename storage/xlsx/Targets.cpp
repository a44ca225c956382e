/*
 * Works out package paths from text alone: a relationship target becomes the path of the part it
 * names, and a part's path becomes that of its relationships. Nothing is opened, so a path
 * returned here may name a part the package lacks.
 */
#include "storage/xlsx/Targets.h"

#include <vector>

namespace Xlsm {

std::u16string ResolveTarget(std::u16string_view sourcePart, std::u16string_view target)
{
    if (target.empty())
        return {};
    std::vector<std::u16string_view> pieces;
    std::u16string_view rest = target;
    if (target.front() == u'/') {
        rest.remove_prefix(1);
    } else {
        // Relative to the folder of the source part.
        std::u16string_view folder = sourcePart.substr(0, sourcePart.rfind(u'/') + 1);
        // The folder is empty or ends in a slash, so find succeeds on each turn and slash + 1
        // stays in range.
        while (!folder.empty()) {
            const size_t slash = folder.find(u'/');
            pieces.push_back(folder.substr(0, slash));
            folder.remove_prefix(slash + 1);
        }
    }
    // From xl/worksheets/sheet1.xml, "../drawings/d.xml" drops "worksheets" and gives
    // xl/drawings/d.xml. Empty and "." steps add nothing.
    for (;;) {
        const size_t slash = rest.find(u'/');
        const std::u16string_view piece = rest.substr(0, slash);
        if (piece == u"..") {
            if (pieces.empty())
                return {};
            pieces.pop_back();
        } else if (!piece.empty() && piece != u".") {
            pieces.push_back(piece);
        }
        if (slash == std::u16string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::u16string path;
    for (const auto& piece : pieces)
        path += (path.empty() ? u"" : u"/") + std::u16string(piece);
    return path;
}

std::u16string Load::RelsPath(std::u16string_view partPath)
{
    const size_t slash = partPath.rfind(u'/');
    const size_t cut = slash == std::u16string_view::npos ? 0 : slash + 1;
    return std::u16string(partPath.substr(0, cut)) + u"_rels/" + std::u16string(partPath.substr(cut)) + u".rels";
}

} // namespace Xlsm
