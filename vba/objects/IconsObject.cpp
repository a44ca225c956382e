/*
 * Carries out Add on the icons object: it checks the argument count, the name, that the file can
 * be read and that it decodes as a picture, and only then registers it with the application's
 * custom icons. A failed check raises an error and ends the call, leaving the icons as they were.
 */
#include "vba/objects/IconsObject.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/FilePaths.h"
#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/CustomIcons.h"
#include "platform/FileSystem.h"
#include "platform/Picture.h"

#include <cstdint>
#include <vector>

namespace VBE {

const void* CCustomIcons::Cast(unsigned typeId) const
{
    // The class has two bases, so the CVbObject part may lie at another address than the object;
    // the static_cast adjusts the pointer before it becomes void.
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CCustomIcons::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CCustomIcons::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant&)
{
    if (!Utils::EqualsNoCase(name, u"Add"))
        return false;
    CEngine& engine = CEngine::Instance();
    if (arguments.Count() != 2) {
        engine.RaiseError(u"Icons::Add: Invalid number of arguments", nullptr, 95);
        return true;
    }
    const std::u16string iconName = ToString(arguments.Value(0));
    const std::u16string file = ToString(arguments.Value(1));
    if (iconName.empty()) {
        engine.RaiseError(u"Icons::Add: Invalid name", nullptr, 95);
        return true;
    }
    std::vector<std::uint8_t> bytes;
    // A file that cannot be read gets the same message as a missing one.
    if (file.empty() || Platform::IsDirectory(Utils::SystemPath(file)) || !Platform::ReadWholeFile(Utils::SystemPath(file), bytes)) {
        engine.RaiseError(u"Icons::Add: File '" + file + u"' doesn't exist.", nullptr, 95);
        return true;
    }
    // Only a picture joins the icons: anything else would show as a blank.
    if (!Platform::Picture::Decode(bytes)) {
        engine.RaiseError(u"Icons::Add: File '" + file + u"' is not a picture.", nullptr, 95);
        return true;
    }
    Spreadsheet::Application::Instance().GetCustomIcons().AddFromFile(iconName, file);
    return true;
}

} // namespace VBE
