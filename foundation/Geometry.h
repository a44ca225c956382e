#pragma once
// Integer points, extents and rectangles, in thousandths of an inch (y up)
// or in pixels (y down), as the caller says.

struct CPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CPoint&) const = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const CSize&) const = default;
};

// In thousandths of an inch top >= bottom, since y points up.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const CRect&) const = default;
};
