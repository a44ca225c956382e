#pragma once
// Where the parts of the main frame's client area go: the formula bar, the
// bottom row (sheet tabs, tab splitter, horizontal scroll bars), the
// vertical scroll bars, the three splitters and up to four panes, following
// the split positions of the active sheet's view.
//
// Lengths are thousandths of an inch with y pointing up: the client area
// runs from y 0 at its top edge to -H at its bottom edge. A box's top is the
// y of its upper edge; its height runs down from there.

#include <array>
#include <cstdint>

namespace Quillan {

// The fixed lengths, from pixels through the screen's resolution.
struct FrameMetrics {
    int splitter = 0;    // s: splitter thickness (7 px)
    int barHeight = 0;   // r: bottom-row height (22 px)
    int minimumPane = 0; // m: smallest pane (40 px)
    int scrollWidth = 0; // v: vertical scroll bar width (18 px)
    int thinLine = 0;    // t: a thin line and one pixel
};

struct FrameLayoutInput {
    int width = 0;  // W
    int height = 0; // H
    bool workbookTabs = true;
    bool horizontalScrollBar = true;
    bool verticalScrollBar = true;
    bool formulaBar = true;
    std::int32_t tabWidth = -1; // T; -1 is half of W
    std::int32_t splitX = -1;   // -1: no vertical split
    std::int32_t splitY = -1;   // -1: no horizontal split
};

struct FrameBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
};

struct FrameLayout {
    // The splits and tab width after normalising, to be written back.
    std::int32_t splitX = -1;
    std::int32_t splitY = -1;
    std::int32_t tabWidth = -1;

    FrameBox formulaBar;
    FrameBox sheetTabs;
    FrameBox tabSplitter;
    FrameBox verticalSplitter;   // splits the panes left and right
    FrameBox horizontalSplitter; // splits them top and bottom
    FrameBox horizontalBars[2];  // left and right column
    FrameBox verticalBars[2];    // upper and lower row
    // Pane 1 is the main view (left column, lower row); 0 above it, 3 to its
    // right, 2 at the top right.
    std::array<FrameBox, 4> panes;
    int panesTop = 0;
    int bottomRowHeight = 0;
    int bottomRowTop = 0;
};

FrameLayout ArrangeFrame(const FrameLayoutInput& input, const FrameMetrics& metrics);

// The drag limits {minimum, maximum} of the three splitters.
struct SplitterLimits {
    int tabMinimum = 0, tabMaximum = 0;
    int verticalMinimum = 0, verticalMaximum = 0;
    int horizontalMinimum = 0, horizontalMaximum = 0;
};
SplitterLimits FrameSplitterLimits(int width, int height, int formulaBarHeight, const FrameMetrics& metrics);

} // namespace Quillan
