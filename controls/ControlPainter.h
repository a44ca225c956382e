#pragma once
// The painter of the standard control parts (faces, borders, arrows, check
// boxes, option buttons, tabs, scroll-bar parts, splitters), so that the
// whole interface has one look. The base draws nothing; the application
// registers the flat painter at start. Rectangles are in the device
// context's logical space (thousandths of an inch, y up).

#include "foundation/Geometry.h"

#include <cstdint>
#include <memory>

namespace DrawingLib {

class IDeviceContext;

class CControlPainter {
public:
    // A button face. Mask bits: 1 back colour set, 4 border colour set,
    // 8 border style set.
    class CState {
    public:
        virtual ~CState() = default;
        std::uint32_t backColour = 0;
        std::uint32_t borderColour = 0;
        std::int32_t borderStyle = 0;
        bool enabled = false;
        bool hot = false;
        bool pressed = false;
        std::uint8_t mask = 0;
        std::int32_t reserved = 0;
    };
    class CTabItemState : public CState {
    public:
        bool selected = false;
        bool marked = false;
    };
    class CDropButtonState : public CState {
    public:
        bool arrowHot = false;
        bool dropped = false;
        bool faceHot = false;
    };

    virtual ~CControlPainter() = default;

    // The registered painter; a base painter is registered when none is.
    static CControlPainter& Instance();
    static void SetInstance(std::shared_ptr<CControlPainter> painter);

    virtual void DrawEditBackground(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*readOnly*/) {}
    virtual void DrawBorder(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*focused*/, bool /*hovered*/,
                            std::int32_t /*style*/)
    {
    }
    virtual void DrawButton(IDeviceContext&, const CRect&, const CState&) {}
    virtual void DrawAccentBackground(IDeviceContext&, const CRect&, const CState&) {}
    virtual void DrawDropGlyph(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawSplitButton(IDeviceContext&, const CRect&, const CRect& /*arrow*/, const CDropButtonState&) {}
    virtual void DrawEllipsisButton(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/)
    {
    }
    virtual void DrawRightButton(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawLeftButton(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    // Check states: 0 clear, 1 checked, 2 mixed.
    virtual void DrawCheckBox(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, int /*state*/) {}
    virtual void DrawCheckMark(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, int /*state*/) {}
    virtual void DrawDropButton(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawOptionButton(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*checked*/) {}
    virtual void DrawDownArrow(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawUpArrow(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawLeftArrow(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawRightArrow(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawScrollTrack(IDeviceContext&, const CRect&) {}
    virtual void DrawScrollThumb(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawTabBaseline(IDeviceContext&, const CRect&, int /*gapLeft*/, int /*gapRight*/) {}
    virtual void DrawTab(IDeviceContext&, const CRect&, const CTabItemState&) {}
    virtual void DrawSplitterBar(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*hot*/, bool /*pressed*/) {}
    virtual void DrawEditBackgroundColor(IDeviceContext&, const CRect&, bool /*enabled*/, bool /*readOnly*/,
                                         std::uint32_t /*colour*/)
    {
    }

    // Whether DrawButton and DrawEditBackgroundColor lay an opaque colour
    // over every pixel of the rectangle they are given in that state, so
    // that whatever lay beneath cannot show.
    virtual bool ButtonFaceIsOpaque(const CState&) { return false; }
    virtual bool EditBackgroundIsOpaque(bool /*enabled*/, bool /*readOnly*/, std::uint32_t /*colour*/) { return false; }
    // Whether the four arrows and the scroll track fill every pixel of
    // their rectangles opaque in every state.
    virtual bool ScrollPartsAreOpaque() { return false; }
};

} // namespace DrawingLib

namespace ZivazOda {

// The flat look: fixed colours, thin frames, icons for arrows and checks.
class CControlPainter : public DrawingLib::CControlPainter {
public:
    using IDeviceContext = DrawingLib::IDeviceContext;

    void DrawEditBackground(IDeviceContext& dc, const CRect& r, bool enabled, bool readOnly) override;
    void DrawBorder(IDeviceContext& dc, const CRect& r, bool enabled, bool focused, bool hovered,
                    std::int32_t style) override;
    void DrawButton(IDeviceContext& dc, const CRect& r, const CState& state) override;
    void DrawAccentBackground(IDeviceContext& dc, const CRect& r, const CState& state) override;
    void DrawDropGlyph(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawSplitButton(IDeviceContext& dc, const CRect& r, const CRect& arrow, const CDropButtonState& state) override;
    void DrawEllipsisButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawRightButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawLeftButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawCheckBox(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, int state) override;
    void DrawCheckMark(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, int state) override;
    void DrawDropButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawOptionButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool checked) override;
    void DrawDownArrow(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawUpArrow(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawLeftArrow(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawRightArrow(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawScrollTrack(IDeviceContext& dc, const CRect& r) override;
    void DrawScrollThumb(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawTabBaseline(IDeviceContext& dc, const CRect& r, int gapLeft, int gapRight) override;
    void DrawTab(IDeviceContext& dc, const CRect& r, const CTabItemState& state) override;
    void DrawSplitterBar(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed) override;
    void DrawEditBackgroundColor(IDeviceContext& dc, const CRect& r, bool enabled, bool readOnly,
                                 std::uint32_t colour) override;
    bool ButtonFaceIsOpaque(const CState& state) override;
    bool EditBackgroundIsOpaque(bool enabled, bool readOnly, std::uint32_t colour) override;
    bool ScrollPartsAreOpaque() override { return true; }

    // The colour rules of the flat look.
    static std::uint32_t Frame(bool enabled, bool active);
    static std::uint32_t Face(bool hot, bool pressed);
    // A button's face in the state, with its transparency byte.
    static std::uint32_t ButtonFace(const CState& state);
    static std::uint32_t Accent(bool hot, bool pressed);
    static std::uint32_t Glyph(bool enabled, bool hot, bool pressed);
    static std::uint32_t Thumb(bool enabled, bool hot, bool pressed);
};

} // namespace ZivazOda
