/*
 * Replays recorded drawing commands on a device context. CCommands::Play goes through its items in
 * order, and each command passes its stored values to the target. Texts need more: their size in
 * points becomes target units only at play time, and the font comes from a cache that the running
 * Play publishes through g_playing. A CClipped plays a nested list, so Play can be entered again
 * before it has returned.
 */
#include "print/Commands.h"

#include "drawing/DeviceContext.h"
#include "drawing/GraphicShape.h"
#include "drawing/TextFont.h"
#include "platform/Canvas.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace PrintLib {

namespace commands_detail {

// While a page plays, texts of one font share the font made for the target
// rather than making it again for every text (a page holds hundreds).
class CFontCache {
public:
    // The fonts sit behind unique_ptr, so a reference given out stays valid when the vector grows.
    Platform::Font& Get(const Platform::FontSpec& logFont)
    {
        for (const auto& font : m_fonts)
            if (Same(font->Description(), logFont))
                return *font;
        m_fonts.push_back(std::make_unique<Platform::Font>(logFont));
        return *m_fonts.back();
    }

private:
    static bool Same(const Platform::FontSpec& a, const Platform::FontSpec& b)
    {
        return a.height == b.height && a.weight == b.weight && a.italic == b.italic && a.underline == b.underline &&
               a.doubleUnderline == b.doubleUnderline &&
               a.strikeOut == b.strikeOut && a.symbol == b.symbol && a.escapement == b.escapement && a.face == b.face;
    }
    std::vector<std::unique_ptr<Platform::Font>> m_fonts;
};

// Null while no list is playing; CText::Play then makes a font of its own.
CFontCache* g_playing = nullptr;

} // namespace commands_detail

namespace cd = commands_detail;

namespace Commands {

void CFillRect::Play(DrawingLib::IDeviceContext& dc) const { dc.FillRect(rect, colour); }

void CFilledRect::Play(DrawingLib::IDeviceContext& dc) const
{
    CstSharedPtr<DrawingLib::GraphicShape::CShape> shape(new DrawingLib::GraphicShape::CRectShape);
    shape->SetFill(fill);
    dc.DrawShape(shape, rect);
}

void CLine::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawLine(from, to, width, colour, penStyle); }

void CImage::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawPicture(rect, bytes, fitMode, crop); }

void CPicture::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawImage(image, rect); }

void CIcon::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawIcon(rect, imageId, flags); }

void CShape::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawShape(shape, rect); }

void CText::Play(DrawingLib::IDeviceContext& dc) const
{
    // Held in an optional so that the clip, when there is one, lasts until the text is drawn.
    std::optional<DrawingLib::CClipScope> clipped;
    if (clip)
        clipped.emplace(dc, *clip);
    dc.SetTextColor(colour);
    if (font.height == 0) {
        dc.TextOut(at.x, at.y, text);
        return;
    }
    // The record keeps points; the target decides what that is in its units.
    Platform::FontSpec logFont = font;
    logFont.height = dc.GetFontHeight(font.height);
    if (cd::g_playing) {
        DrawingLib::CFontSelector selected(dc, &cd::g_playing->Get(logFont));
        dc.TextOut(at.x, at.y, text);
        return;
    }
    Platform::Font made(logFont);
    // Declared after the font, so it is destroyed before the font it selected.
    DrawingLib::CFontSelector selected(dc, &made);
    dc.TextOut(at.x, at.y, text);
}

void CClipped::Play(DrawingLib::IDeviceContext& dc) const
{
    const CPoint origin = dc.GetOrigin();
    // A target without a canvas plays the commands unclipped.
    const DrawingLib::CClipScope clipped(dc, clip);
    // Puts the origin back even when a command throws, and before the clip scope ends.
    struct OriginRestorer {
        DrawingLib::IDeviceContext& dc;
        CPoint origin;
        ~OriginRestorer() { dc.SetOrigin(origin); }
    } restore{dc, origin};
    dc.SetOrigin({origin.x + shift.x, origin.y + shift.y});
    commands->Play(dc);
}

} // namespace Commands

void CCommands::SortByKind()
{
    // Kinds 6, 1, 2, 1 become 1, 1, 2, 6, with the two fills still in drawing order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const CommandPtr& a, const CommandPtr& b) { return a->GetKind() < b->GetKind(); });
}

void CCommands::Play(DrawingLib::IDeviceContext& dc) const
{
    cd::CFontCache fonts;
    // The cache lives on this call's stack, so the pointer must be put back on both ways out.
    // Restoring the outer cache rather than null lets texts after a nested list go on sharing
    // fonts.
    cd::CFontCache* outer = std::exchange(cd::g_playing, &fonts);
    try {
        for (const CommandPtr& command : m_items)
            command->Play(dc);
    } catch (...) {
        cd::g_playing = outer;
        throw;
    }
    cd::g_playing = outer;
}

} // namespace PrintLib
