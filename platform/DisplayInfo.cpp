/*
 * Keeps one process-wide provider pointer that is never null, so Display dereferences it
 * unchecked; an installed provider must outlive its use.
 */
#include "platform/DisplayInfo.h"

namespace Platform {
namespace {

class HeadlessDisplay final : public IDisplayInfo {
public:
    ScreenDpi Dpi() const override { return {}; }
};

const HeadlessDisplay g_headless;
const IDisplayInfo* g_display = &g_headless;

} // namespace

const IDisplayInfo& Display() { return *g_display; }

void SetDisplay(const IDisplayInfo* provider) { g_display = provider ? provider : &g_headless; }

} // namespace Platform
