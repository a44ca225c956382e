#pragma once
// What the program asks of the screen. The real provider reads the display
// once; tests and headless runs use the fixed 96 dpi provider.

#include "platform/Canvas.h"

namespace Platform {

struct ScreenDpi {
    int x = 96;
    int y = 96;
};

class IDisplayInfo {
public:
    virtual ~IDisplayInfo() = default;
    virtual ScreenDpi Dpi() const = 0;
    // The part of the screen not taken by panels, in screen pixels.
    virtual IntRect WorkArea() const { return {0, 0, 1280, 1024}; }
    // The whole primary monitor, in screen pixels.
    virtual IntSize ScreenSize() const { return {1280, 1024}; }
    // Where the pointer is, in screen pixels.
    virtual IntPoint PointerPosition() const { return {}; }
};

// The provider in use; the headless one (96 dpi) until another is installed.
const IDisplayInfo& Display();
// Installs a provider; null restores the headless one. Not owned.
void SetDisplay(const IDisplayInfo* provider);

} // namespace Platform
