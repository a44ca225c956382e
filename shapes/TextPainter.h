#pragma once
// The caption layer of the form controls drawn on sheets: their caption is
// the shape's rich text, laid out on the screen measuring context in the
// rectangle GetTextRect gives, aligned as the control asks. The button
// mixins of the toolkit sit on top of it and call DrawCaption.

#include "controls/ControlVba.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/RichText.h"
#include "foundation/Cast.h"
#include "model/Shape.h"
#include "model/ShapeEvents.h"
#include "shapes/ShapeGeometry.h"

namespace ShapeUI {

template <class T, class U>
class CTextPainter : public T {
public:
    template <class M>
    explicit CTextPainter(M* model)
        : T(model), m_textShape(Spreadsheet::Cast::To<Spreadsheet::Shapes::Shape>(static_cast<U*>(model)))
    {
    }

    // 1 left or top, 2 centred, 3 right or bottom.
    virtual int HorizontalAlignment() { return 2; }
    virtual int VerticalAlignment() { return 2; }
    // After a text change laid the caption out again.
    virtual void OnTextLaidOut() {}
    virtual void GetTextRect(CRect& rect) { rect = this->GetClientRect(); }
    virtual void AdjustTextFormat(TextDrawingUtils::CTextFormat& /*format*/) {}

    void OnAttach() override
    {
        T::OnAttach();
        LayoutText();
    }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        if (event.GetId() != Spreadsheet::Shapes::EventTypes::Shape_TextChanged || !m_textShape)
            return;
        const auto* shapeEvent = dynamic_cast<const Spreadsheet::Shapes::Event*>(&event);
        if (shapeEvent && shapeEvent->GetShape() == m_textShape) {
            LayoutText();
            OnTextLaidOut();
            this->Invalidate();
        }
    }

    // The shape's rich text laid out again for the text rectangle.
    void LayoutText()
    {
        const Spreadsheet::Book* book = m_textShape ? m_textShape->GetBook() : nullptr;
        if (!book) {
            m_text = TextDrawingUtils::CRichTextLayout();
            return;
        }
        CRect r;
        GetTextRect(r);
        TextDrawingUtils::CTextFormat format(book, ClampRect(r));
        format.horizontal = HorizontalAlignment();
        format.vertical = VerticalAlignment();
        format.wordWrap = false;
        format.ApplyFont(m_textShape->GetStyle().GetFont());
        AdjustTextFormat(format);
        TextDrawingUtils::CRichTextLayout laidOut;
        VirtualControls::MeasureOnScreen(
            [&](DrawingLib::IDeviceContext& dc) { laidOut.Layout(dc, format, m_textShape->GetText()); });
        m_text = laidOut;
    }

    // The toolkit's mixins draw the caption last.
    void DrawCaption(DrawingLib::IDeviceContext& dc) { m_text.Draw({0, 0}, nullptr, dc); }

    const TextDrawingUtils::CRichTextLayout& LaidOutText() const { return m_text; }
    // The caption's extent as a rectangle from the origin (the option
    // button's focus mark spans its width).
    CRect TextRect() const
    {
        const CSize extent = m_text.GetExtent();
        return {0, 0, extent.cx, -extent.cy};
    }

protected:
    Spreadsheet::Shapes::Shape* TextShape() const { return m_textShape; }

private:
    Spreadsheet::Shapes::Shape* m_textShape;
    TextDrawingUtils::CRichTextLayout m_text;
};

} // namespace ShapeUI
