/*
 * Compares borders edge by edge and folds xls line numbers into the model's few styles. An edge is
 * a shared pointer that may be null, so equality and emptiness go through two helpers.
 */
#include "model/Border.h"

namespace Spreadsheet {

namespace {

bool SameEdge(const Border::Edge& a, const Border::Edge& b)
{
    // A null edge equals only another null one, not an element with style None.
    if (!a || !b)
        return !a && !b;
    return a == b || *a == *b;
}

bool DrawsLine(const Border::Edge& e) { return e && e->Style() != BorderElement::None; }

} // namespace

BorderElement::BorderElement() { m_color.Clr = ColorRefFromHex(0xF0F0F0); }

std::int32_t BorderElement::FromXlsLineStyle(std::int32_t xlsStyle) noexcept
{
    switch (xlsStyle) {
    case 1: return Thin;
    case 2: return Medium;
    case 5: return Thick;
    case 6: return Double;
    // Dashed, dotted, hair and the medium and dash-dot kinds: the model has
    // one broken line, which keeps such a border from vanishing.
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: return Dashed;
    default: return None;
    }
}

// Keeps a number only where the mapping loses its kind: 4 becomes Dashed and returns 4, while 1
// and 3 return 0.
std::int32_t BorderElement::FileStyleOf(std::int32_t xlsStyle) noexcept
{
    // Dashed (3) is the model's own broken line.
    return FromXlsLineStyle(xlsStyle) == Dashed && xlsStyle != 3 ? xlsStyle : 0;
}

// One element serves all four sides, so a change to it shows on each.
Border::Border(std::int32_t style, const Color& color)
    : m_bottom(MakeShared<BorderElement>(style, color)), m_left(m_bottom), m_top(m_bottom), m_right(m_bottom)
{
}

bool Border::IsEmpty() const noexcept
{
    return !DrawsLine(m_bottom) && !DrawsLine(m_left) && !DrawsLine(m_top) && !DrawsLine(m_right) &&
           !DrawsLine(m_diagonalUp) && !DrawsLine(m_diagonalDown);
}

bool operator==(const Border& a, const Border& b)
{
    return SameEdge(a.m_bottom, b.m_bottom) && SameEdge(a.m_left, b.m_left) && SameEdge(a.m_top, b.m_top) &&
           SameEdge(a.m_right, b.m_right) && SameEdge(a.m_diagonalUp, b.m_diagonalUp) &&
           SameEdge(a.m_diagonalDown, b.m_diagonalDown);
}

} // namespace Spreadsheet
