/*
 * Intercepts one member name, in any letter case, before the VBA base dispatches it, leaving
 * result untouched.
 */
#include "app/Window.h"

#include "foundation/CharCase.h"

namespace Quillan {

bool CWindow::Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"ScrollWorkbookTabs"))
        return true;
    return VBE::CWindow<Spreadsheet::Window>::Invoke(name, arguments, result);
}

} // namespace Quillan
