/*
 * Turns the fill of a shape style into a fill the drawing code can paint with. FillMaker visits
 * the model fill and leaves either a finished fill in result or, for a group fill, the group flag,
 * since one fill alone cannot answer that case. The shape overload of MakeFill acts on the flag by
 * moving to the enclosing group and asking again, while the style overload stops there. Colours
 * pass through Resolve with the book, so both overloads need one.
 */
#include "controls/MakeFill.h"

#include "drawing/ModelColour.h"
#include "model/ColorResolution.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"

namespace VirtualControls {
namespace make_fill_detail {

namespace Style = Spreadsheet::Shapes::Style;
using FillPtr = CstSharedPtr<DrawingLib::Fill::CFill>;

std::uint32_t Resolve(const Spreadsheet::Book& book, const Spreadsheet::Color& colour)
{
    return DrawingLib::ResolveModelColour(book, colour);
}

// The fill of each kind but the group fill, which each overload answers
// on its own.
class FillMaker : public Spreadsheet::Visitors::Shapes::Style::Fill {
public:
    explicit FillMaker(const Spreadsheet::Book& book) : m_book(book) {}
    using Spreadsheet::Visitors::Shapes::Style::Fill::Visit;

    void Visit(const Style::FillSolid& fill) override
    {
        result = FillPtr(new DrawingLib::Fill::CSolid(Resolve(m_book, fill.color)));
    }
    void Visit(const Style::FillPattern& fill) override
    {
        result = FillPtr(new DrawingLib::Fill::CPattern(Resolve(m_book, fill.background),
                                                        Resolve(m_book, fill.foreground),
                                                        static_cast<std::int32_t>(fill.pattern), false));
    }
    // Leaves result empty with group unset, which ends the walk up the groups: a shape set to no
    // fill does not take its group's fill.
    void Visit(const Style::FillNoFill&) override { result = {}; }
    void Visit(const Style::FillGroup&) override { group = true; }
    // Shape gradients run vertically whatever direction the model keeps.
    void Visit(const Style::FillGradient& fill) override
    {
        result = FillPtr(
            new DrawingLib::Fill::CGradient(Resolve(m_book, fill.color0), Resolve(m_book, fill.color1), 4));
    }
    void Visit(const Style::FillDefault&) override
    {
        result = FillPtr(new DrawingLib::Fill::CSolid(
            Resolve(m_book, Spreadsheet::Color(Spreadsheet::Color::System, Spreadsheet::Theme::SystemWindow))));
    }
    void Visit(const Style::FillBlip& fill) override
    {
        auto* blip = new DrawingLib::Fill::CBlip();
        // The shared pointer takes the new object before the setters run, so nothing leaks if one
        // of them throws; blip stays for the calls only this kind of fill has.
        result = FillPtr(blip);
        blip->SetPicture(fill.Data());
        blip->SetCrop({fill.sourceBottom, fill.sourceLeft, fill.sourceRight, fill.sourceTop});
    }

    FillPtr result;
    bool group = false;

private:
    const Spreadsheet::Book& m_book;
};

} // namespace make_fill_detail

CstSharedPtr<DrawingLib::Fill::CFill> MakeFill(const Spreadsheet::Book* book, const Spreadsheet::Shapes::Shape* shape)
{
    if (!book || !shape)
        return {};
    // A group fill looks to the enclosing group; the walk is bounded, so a
    // damaged chain of groups that loops cannot hang the painter.
    const Spreadsheet::Shapes::Shape* current = shape;
    // The shape itself is depth 0, so at most 255 enclosing groups are asked before the result is
    // empty.
    for (int depth = 0; current && depth < 256; ++depth) {
        const Spreadsheet::Shapes::Style::Fill* fill = current->GetStyle().GetFill();
        if (!fill)
            return {};
        // A new maker for each level, because group is never reset and would otherwise carry over
        // from the level below.
        make_fill_detail::FillMaker maker(*book);
        fill->Accept(maker);
        if (!maker.group)
            return maker.result;
        current = current->GetGroup();
    }
    return {};
}

CstSharedPtr<DrawingLib::Fill::CFill> MakeFill(const Spreadsheet::Book* book,
                                               const Spreadsheet::Shapes::Style::Fill* fill)
{
    if (!book || !fill)
        return {};
    make_fill_detail::FillMaker maker(*book);
    fill->Accept(maker);
    return maker.group ? CstSharedPtr<DrawingLib::Fill::CFill>() : maker.result;
}

} // namespace VirtualControls
