#pragma once
// Where a font's baseline lies in the cell of its text, so that texts of
// several sizes on one line can stand on one baseline.

namespace Platform {

class Canvas;

// The distance from the top of a text's cell (as TextExtent measures the
// cell) down to its baseline, in the selected font and the canvas's units.
int TextAscent(Canvas& canvas);

} // namespace Platform
