#pragma once
// Small controls that show text or pictures: the label, the hyperlink
// label, the image and the image button (an icon with an optional caption
// below it).

#include "controls/CaptionMixins.h"

namespace Spreadsheet::Vba::Controls {
class Hyperlink;
class HyperlinkImpl;
class Image;
class ImageImpl;
class ImageButton;
} // namespace Spreadsheet::Vba::Controls

namespace VirtualControls {

class CLabel : public CControlWithAlignment<CCaptionPainter<CControlVba>> {
public:
    explicit CLabel(Spreadsheet::Vba::ControlData* model);
    ~CLabel() override;

    void Paint(DrawingLib::IDeviceContext& dc) override;
    bool WordWrap() override;
    // The caption keeps 40 free on either side.
    void GetTextRect(CRect& rect) override;
    bool IsTransparent() override { return true; }
    // Hit tests pass over a label to what lies beneath.
    bool AcceptsHover() override { return false; }
    bool AcceptsMouse() override { return false; }
};

class CHyperlink : public CLabel {
public:
    static constexpr std::uint32_t kHandCursor = 32649;

    explicit CHyperlink(Spreadsheet::Vba::Controls::Hyperlink* model);
    ~CHyperlink() override;

    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    std::uint32_t GetCursor(CPoint point) override;
    bool AcceptsMouse() override { return true; }
    bool IsPressed() const { return m_pressed; }

private:
    Spreadsheet::Vba::Controls::HyperlinkImpl* m_link;
    bool m_pressed = false;
};

class CImage : public CControlVba {
public:
    CImage(Spreadsheet::Vba::ControlData* model, Spreadsheet::Vba::Controls::ImageImpl* picture);
    ~CImage() override;

    virtual std::uint8_t PictureSizeMode();
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnAttach() override;
    bool IsTransparent() override { return true; }

private:
    Spreadsheet::Vba::Controls::ImageImpl* m_part;
    Spreadsheet::SharedPtr<DrawingLib::Image::CContext> m_picture;
};

// The Image control of user forms, which also raises Click.
class CImageVba : public CImage {
public:
    explicit CImageVba(Spreadsheet::Vba::Controls::Image* model);
    void OnLButtonDown(CPoint point) override;

private:
    Spreadsheet::Vba::Controls::Image* m_image;
};

class CImageButton : public CButton<CCaptionPainter<CControlWithAlignment<CControlVba>>> {
public:
    using Base = CButton<CCaptionPainter<CControlWithAlignment<CControlVba>>>;

    explicit CImageButton(Spreadsheet::Vba::Controls::ImageButton* model);
    ~CImageButton() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CImageButton>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Base::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Base::Cast(typeId); }

    int VerticalAlignment() override;
    void GetTextRect(CRect& rect) override { rect = m_captionRect; }
    // A focused image button is drawn hot.
    void AdjustPaintState(DrawingLib::CControlPainter::CState& state) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnAttach() override;
    void OnSizeChanged() override;

    virtual void GetImageRect(CRect& rect) { rect = m_imageRect; }
    virtual void LayoutParts(const CRect& r);

private:
    bool HasCaption() const;

    Spreadsheet::Vba::Controls::ImageButton* m_imageButton;
    CRect m_imageRect;
    CRect m_captionRect;
};

// The size an image button needs for its image and caption, before the
// ribbon's margins.
CSize GetNaturalSize(const Spreadsheet::Vba::Controls::ImageButton& model);

} // namespace VirtualControls
