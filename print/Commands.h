#pragma once
// Recorded drawing commands of a printed page, in page coordinates
// (thousandths of an inch, y up, the page's top-left corner at 0, 0), and
// the page that holds them. A page is recorded once and replayed any number
// of times: for each copy, for each preview repaint.

#include "drawing/GraphicShape.h"
#include "drawing/Image.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "foundation/SharedPtr.h"
#include "platform/Font.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace DrawingLib {
class IDeviceContext;
}

namespace PrintLib {

// The font of a recorded text: the face and style of the font that was
// selected, its height in points; height 0 means the text has no font of
// its own and takes whatever the target has selected.
using FontRecord = Platform::FontSpec;

namespace Commands {

// Kinds in the order a sorted page plays them.
enum Kind : std::uint32_t { FillRectKind = 1, LineKind = 2, ImageKind = 3, PictureKind = 4, ShapeKind = 5, TextKind = 6 };

class CCommand {
public:
    explicit CCommand(std::uint32_t kind) : m_kind(kind) {}
    virtual ~CCommand() = default;
    virtual void Play(DrawingLib::IDeviceContext& dc) const = 0;
    std::uint32_t GetKind() const { return m_kind; }

private:
    std::uint32_t m_kind;
};

class CFillRect : public CCommand {
public:
    CFillRect(const CRect& rect, std::uint32_t colour) : CCommand(FillRectKind), rect(rect), colour(colour) {}
    void Play(DrawingLib::IDeviceContext& dc) const override;
    CRect rect;
    std::uint32_t colour;
};

// A rectangle of a pattern or a gradient, played among the plain fills.
class CFilledRect : public CCommand {
public:
    CFilledRect(const CRect& rect, CstSharedPtr<DrawingLib::Fill::CFill> fill)
        : CCommand(FillRectKind), rect(rect), fill(std::move(fill))
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    CRect rect;
    CstSharedPtr<DrawingLib::Fill::CFill> fill;
};

class CLine : public CCommand {
public:
    CLine(CPoint from, CPoint to, int width, std::uint32_t colour, int penStyle = 0)
        : CCommand(LineKind), from(from), to(to), width(width), colour(colour), penStyle(penStyle)
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    CPoint from;
    CPoint to;
    int width;
    std::uint32_t colour;
    // The device context's pen style: a dashed or dotted line stays one on paper.
    int penStyle;
};

// Encoded picture bytes: shared with the model object being printed, which
// outlives the recorded pages.
class CImage : public CCommand {
public:
    CImage(std::span<const std::uint8_t> bytes, const CRect& rect, int fitMode, const DrawingLib::Image::Crop& crop)
        : CCommand(ImageKind), bytes(bytes), rect(rect), fitMode(fitMode), crop(crop)
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    std::span<const std::uint8_t> bytes;
    CRect rect;
    int fitMode;
    DrawingLib::Image::Crop crop;
};

class CPicture : public CCommand {
public:
    CPicture(const CRect& rect, Spreadsheet::SharedPtr<DrawingLib::Image::CContext> image)
        : CCommand(PictureKind), rect(rect), image(std::move(image))
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    CRect rect;
    Spreadsheet::SharedPtr<DrawingLib::Image::CContext> image;
};

// A built-in icon placed in the rectangle by the flags of DrawIcon.
class CIcon : public CCommand {
public:
    CIcon(const CRect& rect, std::uint32_t imageId, std::uint32_t flags)
        : CCommand(PictureKind), rect(rect), imageId(imageId), flags(flags)
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    CRect rect;
    std::uint32_t imageId;
    std::uint32_t flags;
};

class CShape : public CCommand {
public:
    CShape(CstSharedPtr<DrawingLib::GraphicShape::CShape> shape, const CRect& rect)
        : CCommand(ShapeKind), shape(std::move(shape)), rect(rect)
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    CstSharedPtr<DrawingLib::GraphicShape::CShape> shape;
    CRect rect;
};

class CText : public CCommand {
public:
    CText(std::u16string text, CPoint at, std::uint32_t colour, const FontRecord& font)
        : CCommand(TextKind), text(std::move(text)), at(at), colour(colour), font(font)
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    std::u16string text;
    CPoint at;
    std::uint32_t colour;
    FontRecord font;
    // Where the text shows, when it is cut: a cell's text stays in its rows.
    std::optional<CRect> clip;
};

} // namespace Commands

using CommandPtr = CstSharedPtr<Commands::CCommand>;

// A page's commands, in the order they are played.
class CCommands {
public:
    void Add(CommandPtr command) { m_items.push_back(std::move(command)); }
    std::size_t Count() const { return m_items.size(); }
    const Commands::CCommand& Item(std::size_t index) const { return *m_items[index]; }
    std::vector<CommandPtr>& Items() { return m_items; }
    const std::vector<CommandPtr>& Items() const { return m_items; }
    // By kind; commands of one kind keep their drawing order, so a cell's
    // fill still covers the fill of its row.
    void SortByKind();
    void Play(DrawingLib::IDeviceContext& dc) const;

private:
    std::vector<CommandPtr> m_items;
};

namespace Commands {

// A shape on one of the pages it covers. The shape is recorded once, whole,
// in the area's coordinates; each page plays it moved by the shift onto the
// page and clipped to the clip rectangle, so that a shape crossing page
// cuts shows on every page the part that falls within the page's cells.
class CClipped : public CCommand {
public:
    CClipped(const CRect& clip, CPoint shift, CstSharedPtr<CCommands> commands)
        : CCommand(ShapeKind), clip(clip), shift(shift), commands(std::move(commands))
    {
    }
    void Play(DrawingLib::IDeviceContext& dc) const override;
    CRect clip;
    CPoint shift;
    CstSharedPtr<CCommands> commands;
};

} // namespace Commands

// One printed page of an area: its rectangle in the area's coordinates.
class CPage {
public:
    explicit CPage(const CRect& rect) : rect(rect), commands(new CCommands) {}
    CRect rect;
    CstSharedPtr<CCommands> commands;
};

} // namespace PrintLib
