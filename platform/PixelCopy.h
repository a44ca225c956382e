#pragma once
// Copying pixels between drawing targets, as double-buffered painting
// needs: a layer drawn offscreen goes onto the window, and a see-through
// layer starts from the pixels beneath it.

#include "platform/Canvas.h"

namespace Platform {

class ImageSurface;

// Replaces the canvas's pixels at the device point (pixels from the
// viewport origin, the window origin ignored) with the source rectangle of
// the image, alpha included; parts outside the image come out transparent.
void CopyPixels(const ImageSurface& from, const IntRect& fromRect, Canvas& to, IntPoint at);

} // namespace Platform
