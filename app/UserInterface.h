#pragma once
// The user-interface defaults of the program: the screen's conversions and
// picture sizes, and the font of the program's own controls, which resolves
// through the program's font configuration.

#include "drawing/ScreenDefaults.h"

#include <string>

namespace WinLib {

class CUserInterface : public DrawingLib::CScreenDefaults {
public:
    std::u16string FontName() const override { return m_fontName; }

private:
    std::u16string m_fontName = u"Segoe UI";
};

// Registers a CUserInterface as the process's user-interface defaults.
void InstallUserInterface();

} // namespace WinLib
