#pragma once
// Cell borders: four shared, immutable edges (bottom, left, top, right) and
// the two diagonals across the cell.

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"

#include <cstdint>

namespace Spreadsheet {

class BorderElement : public Object {
public:
    enum LineStyle : std::int32_t { None = 0, Thin = 1, Medium = 2, Thick = 3, Double = 4, Dashed = 5 };

    BorderElement();
    BorderElement(std::int32_t style, const Color& color) : m_style(style), m_color(color) {}
    // fileStyle: the file's own line kind, as an .xls line-style code.
    BorderElement(std::int32_t style, const Color& color, std::int32_t fileStyle)
        : m_style(style), m_color(color), m_fileStyle(fileStyle)
    {
    }

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<BorderElement>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    std::int32_t Style() const noexcept { return m_style; }
    const Color& GetColor() const noexcept { return m_color; }
    // The line kind a file named (its .xls line-style code, 1 to 13) where
    // the model shows the nearest of its own, so that a save writes back the
    // dotted, hair or dash-dot line the file had; 0 when the file named none.
    std::int32_t FileStyle() const noexcept { return m_fileStyle; }

    // The line style an .xls file gives: the broken kinds become dashed,
    // unknown styles none.
    static std::int32_t FromXlsLineStyle(std::int32_t xlsStyle) noexcept;
    // The file style an edge of that .xls line style keeps: the code of a
    // kind the model shows as another line, else 0.
    static std::int32_t FileStyleOf(std::int32_t xlsStyle) noexcept;

    friend bool operator==(const BorderElement& a, const BorderElement& b)
    {
        return a.m_style == b.m_style && a.m_color == b.m_color && a.m_fileStyle == b.m_fileStyle;
    }

private:
    std::int32_t m_style = None;
    Color m_color;
    std::int32_t m_fileStyle = 0;
};

class Border : public Object {
public:
    using Edge = SharedPtr<BorderElement>;

    Border() = default;
    // One edge shared on all four sides.
    Border(std::int32_t style, const Color& color);

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Border>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    const Edge& Bottom() const noexcept { return m_bottom; }
    const Edge& Left() const noexcept { return m_left; }
    const Edge& Top() const noexcept { return m_top; }
    const Edge& Right() const noexcept { return m_right; }
    void SetBottom(Edge edge) { m_bottom = std::move(edge); }
    void SetLeft(Edge edge) { m_left = std::move(edge); }
    void SetTop(Edge edge) { m_top = std::move(edge); }
    void SetRight(Edge edge) { m_right = std::move(edge); }
    // From the bottom left corner to the top right one, and from the top
    // left to the bottom right.
    const Edge& DiagonalUp() const noexcept { return m_diagonalUp; }
    const Edge& DiagonalDown() const noexcept { return m_diagonalDown; }
    void SetDiagonalUp(Edge edge) { m_diagonalUp = std::move(edge); }
    void SetDiagonalDown(Edge edge) { m_diagonalDown = std::move(edge); }

    // No present edge draws a line.
    bool IsEmpty() const noexcept;

    friend bool operator==(const Border& a, const Border& b);

private:
    // Copies share the edges: edges never change once shared.
    Edge m_bottom;
    Edge m_left;
    Edge m_top;
    Edge m_right;
    Edge m_diagonalUp;
    Edge m_diagonalDown;
};

} // namespace Spreadsheet
