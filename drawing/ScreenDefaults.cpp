#include "drawing/ScreenDefaults.h"

#include "foundation/SharedPtr.h"
#include "foundation/Units.h"

namespace DrawingLib {

int CScreenDefaults::PixelsToHiEnglishX(int pixels) const { return Utils::PixelsToHiEnglishX(pixels); }
int CScreenDefaults::PixelsToHiEnglishY(int pixels) const { return Utils::PixelsToHiEnglishY(pixels); }

void InstallScreenDefaults()
{
    auto* defaults = new CScreenDefaults();
    Spreadsheet::Defaults::UserInterface::SetInstance(defaults);
    defaults->Release(); // the registration holds its own reference
}

} // namespace DrawingLib
