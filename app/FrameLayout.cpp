/*
 * Turns a client size, bar settings and requested split positions into boxes for the formula bar,
 * sheet tabs, splitters, scroll bars and up to four panes. ArrangeFrame first has Normalise bring
 * the requests into range, then places boxes from the corrected values, later ones building on
 * edges of earlier ones. Vertical positions count upwards from the client area's top edge, so tops
 * below it are negative while heights stay positive. FrameSplitterLimits separately gives ranges
 * for the splitters from the same metrics.
 */
#include "app/FrameLayout.h"

namespace Quillan {

namespace frame_layout_detail {

// Margin on both sides: the bar's width is reduced by twice this.
constexpr int kFormulaBarLeft = 40;
constexpr int kFormulaBarHeight = 250;
// Room left below the bottom row.
constexpr int kBottomMargin = 40;

// A value of -1 means no split, or for the tab width, half the client width. The order matters:
// the tab limit depends on the corrected splitX, which may then move right to clear the tabs.
void Normalise(const FrameLayoutInput& in, const FrameMetrics& k, FrameLayout& out)
{
    const int s = k.splitter, m = k.minimumPane;
    const int usable = in.width - k.scrollWidth;
    std::int32_t x = in.splitX;
    if (x != -1) {
        if (x >= usable - s / 2)
            x = -1;
        else if (x < 2 * m)
            x = 2 * m;
    }
    std::int32_t tab = in.tabWidth;
    const int half = in.width / 2;
    if (tab != -1) {
        const int limit = (x != -1 ? x : usable) - m;
        if (tab >= limit)
            tab = limit == half ? -1 : limit;
        if (tab != -1 && tab <= m)
            tab = m == half ? -1 : m;
    }
    // An explicit tab width already fits, but the half-width default was not checked against the
    // split. With width 10000, a minimum pane of 500 and default tabs, a split at 3000 moves to
    // 5500.
    if (x != -1) {
        const int inUse = in.workbookTabs ? (tab == -1 ? half : tab) : 0;
        if (x < inUse + m)
            x = inUse + m;
    }
    std::int32_t y = in.splitY;
    if (y != -1) {
        if (y < 1)
            y = -1;
        else if (y > in.height - (k.barHeight + m))
            y = in.height - (k.barHeight + m);
    }
    out.splitX = x;
    out.splitY = y;
    out.tabWidth = tab;
}

} // namespace frame_layout_detail

FrameLayout ArrangeFrame(const FrameLayoutInput& in, const FrameMetrics& k)
{
    using namespace frame_layout_detail;
    FrameLayout out;
    Normalise(in, k, out);
    const int s = k.splitter, r = k.barHeight, t = k.thinLine, v = k.scrollWidth;
    const int W = in.width, H = in.height;

    out.formulaBar = {kFormulaBarLeft, 0, W - 2 * kFormulaBarLeft, in.formulaBar ? kFormulaBarHeight : 0,
                      in.formulaBar};
    const FrameBox& bar = out.formulaBar;
    const int f = in.verticalScrollBar ? v : 0;
    // Right edge of the pane area, and left edge of the vertical scroll bars; a hidden bar takes
    // no width.
    const int g = bar.left + bar.width - f;
    const int l = bar.top - (bar.height + t);
    const int o = in.workbookTabs || in.horizontalScrollBar ? r : 0;
    // With H 8000 and a row of 250 this is -7710, so the row ends at -7960, 40 above the client
    // bottom.
    const int u = o - H + kBottomMargin;
    out.panesTop = l;
    out.bottomRowHeight = o;
    out.bottomRowTop = u;

    // The bottom row: tabs, tab splitter, the first horizontal scroll bar.
    const int tabInUse = in.workbookTabs ? (out.tabWidth == -1 ? W / 2 : out.tabWidth) : 0;
    int barStart = 0;
    out.tabSplitter.visible = in.workbookTabs && in.horizontalScrollBar;
    out.sheetTabs.visible = in.workbookTabs;
    if (in.workbookTabs) {
        out.tabSplitter = {tabInUse - s / 2, u, s, r, out.tabSplitter.visible};
        out.sheetTabs = {bar.left, u, out.tabSplitter.left - bar.left, r, true};
        // Starts one thin line inside the tab splitter's right edge, so the two overlap.
        barStart = out.tabSplitter.left + s - t;
    }
    FrameBox& first = out.horizontalBars[0];
    FrameBox& second = out.horizontalBars[1];
    if (out.splitX == -1) {
        out.verticalSplitter = {g - s, u, s, r, false};
        second.visible = false;
        first = {barStart, u, g - s + t - barStart, r, false};
    } else {
        out.verticalSplitter = {out.splitX - s / 2, l, s, l + H, false};
        first = {barStart, u, out.splitX - s - tabInUse, r, false};
        second = {out.splitX + s / 2, u, g - (out.splitX + s / 2), r, in.horizontalScrollBar};
    }
    first.visible = in.horizontalScrollBar;

    FrameBox& upper = out.verticalBars[0];
    FrameBox& lower = out.verticalBars[1];
    if (out.splitY == -1) {
        upper.visible = false;
        out.horizontalSplitter = {g, l, v, s, false};
    } else {
        upper = {g, l, v, out.splitY + l - s / 2, false};
        out.horizontalSplitter = {0, s / 2 - out.splitY, W, s, false};
    }
    // Hangs below the horizontal splitter in both cases, so that box must be set first. Unsplit,
    // the splitter sits at the top of the scroll bar column.
    lower = {g, out.horizontalSplitter.top - s, v, out.horizontalSplitter.top - s - u, false};
    upper.visible = in.verticalScrollBar && out.splitY != -1;
    lower.visible = in.verticalScrollBar;
    out.verticalSplitter.visible = in.verticalScrollBar;
    out.horizontalSplitter.visible = in.horizontalScrollBar;

    // The panes.
    FrameBox leftColumn;
    if (out.splitX == -1) {
        leftColumn.left = bar.left;
        leftColumn.width = lower.visible ? g - bar.left - t : bar.width;
    } else {
        leftColumn.left = 0;
        leftColumn.width = out.verticalSplitter.left;
    }
    const FrameBox rightColumn{second.left, 0, second.width, 0, false};
    // Panes 0 and 1 are the left column, 2 and 3 the right, with 0 and 2 on top. Pane 1 is placed
    // in every layout. Heights come from the scroll bar boxes, which are computed even when
    // hidden.
    auto place = [&](int pane, const FrameBox& column, bool upperRow) {
        FrameBox& box = out.panes[pane];
        box.left = column.left;
        box.width = column.width;
        if (upperRow) {
            box.top = l;
            box.height = upper.height;
        } else if (out.splitY == -1) {
            box.top = l;
            box.height = l - u - t;
        } else {
            box.top = lower.top;
            box.height = lower.height;
        }
        box.visible = true;
    };
    place(1, leftColumn, false);
    if (out.splitY != -1)
        place(0, leftColumn, true);
    if (out.splitX != -1) {
        place(3, rightColumn, false);
        if (out.splitY != -1)
            place(2, rightColumn, true);
    }
    return out;
}

SplitterLimits FrameSplitterLimits(int width, int height, int formulaBarHeight, const FrameMetrics& k)
{
    const int s = k.splitter, m = k.minimumPane, v = k.scrollWidth;
    SplitterLimits limits;
    limits.tabMinimum = m;
    limits.tabMaximum = width - s / 2 - v - m - s;
    limits.verticalMinimum = s + s / 2 + 2 * m;
    limits.verticalMaximum = width - s / 2 - v;
    // At this splitY the upper panes have zero height.
    limits.horizontalMinimum = s / 2 + k.thinLine + formulaBarHeight;
    limits.horizontalMaximum = height - s / 2 - m - k.barHeight;
    return limits;
}

} // namespace Quillan
