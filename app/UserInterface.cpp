#include "app/UserInterface.h"

namespace WinLib {

void InstallUserInterface()
{
    auto* defaults = new CUserInterface();
    Spreadsheet::Defaults::UserInterface::SetInstance(defaults);
    defaults->Release(); // the registration holds its own reference
}

} // namespace WinLib
