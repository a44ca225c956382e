#pragma once
// What the program asks of the screen. The real provider reads the display
// once; tests and headless runs use the fixed 96 dpi provider.

namespace Platform {

struct ScreenDpi {
    int x = 96;
    int y = 96;
};

class IDisplayInfo {
public:
    virtual ~IDisplayInfo() = default;
    virtual ScreenDpi Dpi() const = 0;
};

// The provider in use; the headless one (96 dpi) until another is installed.
const IDisplayInfo& Display();
// Installs a provider; null restores the headless one. Not owned.
void SetDisplay(const IDisplayInfo* provider);

} // namespace Platform
