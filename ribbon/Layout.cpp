/*
 * Sizes ribbon controls by kind, caption and image, places them in rows or columns, and fits
 * groups, separators and tabs around them. Placing reads the children's current sizes, so controls
 * must be sized before a row or column is laid out, and a group is fitted after that. Separators
 * are kept out of the height measures because their own height is derived from them. The
 * manualSize and fixedPosition flags of a control's ribbon part take it out of sizing and placing.
 * A tab scrolls by moving its first ribbon child and laying out the row again.
 */
#include "ribbon/Layout.h"

#include "ribbon/ControlImpl.h"

#include "controls/ControlVba.h"
#include "drawing/Image.h"
#include "foundation/Invalid.h"
#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ControlVisitor.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/OtherControls.h"

#include <algorithm>

namespace Ribbon {

namespace V = Spreadsheet::Vba;
namespace M = Spreadsheet::Vba::Controls;

namespace {

// A kind's Accept visits every class on its path, the base first: the last
// visit names the control's own kind.
class CKindOf : public Spreadsheet::Visitors::Vba::Control {
public:
    enum Kind { Other, Button, Label, TextOrCombo, ImageButton, DropImageButton };
    Kind kind = Other;

    // A button whose Kind() is not 17 counts as Other and keeps its size, unless a later visit
    // names its kind.
    void Visit(M::Button& button) override { kind = button.Kind() == 17 ? Button : Other; }
    void Visit(M::Label&) override { kind = Label; }
    void Visit(M::TextBox&) override { kind = TextOrCombo; }
    void Visit(M::ComboBox&) override { kind = TextOrCombo; }
    void Visit(M::ImageButton&) override { kind = ImageButton; }
    void Visit(M::DropImageButton&) override { kind = DropImageButton; }
    // Every other visit on the way marks a kind the sizing leaves alone.
    void Visit(M::ToggleButton&) override { kind = Other; }
    void Visit(M::Checkbox&) override { kind = Other; }
    void Visit(M::OptionButton&) override { kind = Other; }
    void Visit(M::DropButton&) override { kind = Other; }
    void Visit(M::Hyperlink&) override { kind = Other; }
};

// The image above the caption, the caption, and 80 of margin.
CSize NaturalExtent(M::ImageButton& button)
{
    // A caption measured as 300 by 100 without an image gives 380 by 220: 80 more in width, 40 and
    // 80 more in height. An image adds s to the height, but widens the result just when it is
    // wider than the caption.
    int s = 0;
    if (button.Image() != Utils::Invalid<std::uint32_t>) {
        const int size = DrawingLib::Image::CRegistry::Instance().Lookup(button.Image()).width;
        const int small = Spreadsheet::Defaults::SmallControlSize();
        // The image's width picks one of two steps: from 32 up it gets two small control sizes and
        // a line, below that one small size.
        s = size >= 32 ? 2 * small + Spreadsheet::Defaults::LineWidth() : small;
    }
    CSize extent;
    if (!button.Caption().empty()) {
        extent = VirtualControls::MeasureCaption(&button);
        extent.cy += 40;
    }
    return {std::max(extent.cx, s) + 80, extent.cy + s + 80};
}

// Gives 0 for a group without a caption or of a class that has none, so callers can add or
// subtract it without a test.
int CaptionHeight(V::ControlContainer& group)
{
    const auto* captioned = Spreadsheet::Cast::To<M::ControlWithCaption>(&group);
    if (!captioned || captioned->Caption().empty())
        return 0;
    return VirtualControls::MeasureCaption(&group).cy;
}

template <class F>
void ForEachChild(V::ControlContainer& container, F&& body)
{
    // A copy: moving or sizing a child may reach receivers that change the
    // collection.
    std::vector<Spreadsheet::SharedPtr<V::Control>> children(container.begin(), container.end());
    for (const auto& child : children)
        if (child)
            body(*child);
}

// Re-entry guard of the tab scrolling, process-wide as the layout itself.
bool g_scrollingTab = false;

} // namespace

CControlImpl* RibbonPartOf(V::Control* control) { return control ? PartOf<CControlImpl>(control) : nullptr; }

bool IsSeparator(V::Control* control) { return control && PartOf<CSeparatorImpl>(control) != nullptr; }

void SetupControlSize(V::Control& control)
{
    const CControlImpl* part = RibbonPartOf(&control);
    // A size set by hand wins over the automatic one.
    if (!part || part->manualSize)
        return;
    CKindOf kind;
    control.Accept(kind);
    switch (kind.kind) {
    case CKindOf::Button:
    case CKindOf::Label:
        VirtualControls::AutoSize(&control);
        break;
    case CKindOf::TextOrCombo:
        // One line of text plus 80 of margin; the width is left as set.
        control.SetHeight(VirtualControls::GetLineHeight(&control) + 80);
        break;
    case CKindOf::ImageButton: {
        const CSize extent = NaturalExtent(static_cast<M::ImageButton&>(control));
        control.SetSize(extent.cx, extent.cy);
        break;
    }
    case CKindOf::DropImageButton: {
        // Measured through its base class like an image button, then enlarged by half a small
        // control and 160 in width, and by 80 in height.
        const CSize extent = NaturalExtent(static_cast<M::ImageButton&>(control));
        control.SetSize(extent.cx + Spreadsheet::Defaults::SmallControlSize() / 2 + 160, extent.cy + 80);
        break;
    }
    case CKindOf::Other:
        break;
    }
}

// Moves x along by child width and gap, starting at the first ribbon child's own Left. Children
// without a ribbon part are neither moved nor counted.
void LayoutRow(V::ControlContainer& container)
{
    bool first = true;
    int x = 0;
    const int line = Spreadsheet::Defaults::LineWidth();
    ForEachChild(container, [&](V::Control& child) {
        const CControlImpl* part = RibbonPartOf(&child);
        if (!part)
            return;
        if (first) {
            x = child.Left();
            first = false;
        } else if (part->attachedToPrevious) {
            // Takes back the gap just added and one line width, so that the two borders overlap.
            // After a child 300 wide at 0, x is 340; with a line of 10 the attached child lands at
            // 290.
            x -= kLayoutGap + line;
        }
        int y = 0;
        if (const auto* row = PartOf<CGroupRowImpl>(&child)) {
            // With y up, a row 100 high in a container 400 high goes to -150 when centred and to
            // -300 at the bottom.
            if (row->verticalAlignment == CGroupRowImpl::AlignCentre)
                y = -(container.Height() - child.Height()) / 2;
            else if (row->verticalAlignment == CGroupRowImpl::AlignBottom)
                y = child.Height() - container.Height();
        }
        // A fixed child stays where it is but still takes up its width in the running x.
        if (!part->fixedPosition)
            child.SetPosition(x, y);
        x += kLayoutGap + child.Width();
    });
}

void LayoutColumn(V::ControlContainer& container)
{
    bool first = true;
    int y = 0;
    const int line = Spreadsheet::Defaults::LineWidth();
    ForEachChild(container, [&](V::Control& child) {
        const CControlImpl* part = RibbonPartOf(&child);
        if (!part)
            return;
        if (first) {
            // The same walk as in LayoutRow, downwards: y falls, so the overlap is added back. A
            // first child at 0 and 200 high puts the next at -240, or at -190 when attached with a
            // line of 10.
            y = child.Top();
            first = false;
        } else if (part->attachedToPrevious) {
            y += kLayoutGap + line;
        }
        if (!part->fixedPosition)
            child.SetPosition(0, y);
        y -= kLayoutGap + child.Height();
    });
}

int GroupContentHeight(V::ControlContainer& group)
{
    int height = 0;
    ForEachChild(group, [&](V::Control& child) {
        // Separators are left out, as a height given to them earlier would otherwise keep the
        // group from getting lower.
        if (child.Visible() && !IsSeparator(&child))
            height = std::max(height, child.Height());
    });
    return height - CaptionHeight(group);
}

void SizeSeparators(V::ControlContainer& group)
{
    const int height = GroupContentHeight(group);
    const int line = Spreadsheet::Defaults::LineWidth();
    ForEachChild(group, [&](V::Control& child) {
        if (IsSeparator(&child))
            child.SetSize(line, height);
    });
}

void AutoSizeGroup(V::ControlContainer& group)
{
    const CControlImpl* part = RibbonPartOf(&group);
    if (part && part->manualSize)
        return;
    int width = 0, height = 0;
    ForEachChild(group, [&](V::Control& child) {
        // Top is 0 or negative, so Height() - Top() is how far down a child reaches: 200 high at
        // -240 gives 440. Separators count for the width alone.
        width = std::max(width, child.Left() + child.Width());
        if (!IsSeparator(&child))
            height = std::max(height, child.Height() - child.Top());
    });
    group.SetSize(width, height + CaptionHeight(group));
}

void EqualiseTabHeights(V::ControlContainer& tab)
{
    const CControlImpl* own = RibbonPartOf(&tab);
    if (own && own->manualSize)
        return;
    // Measured in one walk and set in a second. A child with manualSize counts towards the tallest
    // but keeps its own height.
    int height = 0;
    ForEachChild(tab, [&](V::Control& child) {
        if (RibbonPartOf(&child) && !IsSeparator(&child))
            height = std::max(height, child.Height());
    });
    ForEachChild(tab, [&](V::Control& child) {
        const CControlImpl* part = RibbonPartOf(&child);
        if (part && !IsSeparator(&child) && !part->manualSize)
            child.SetHeight(height);
    });
}

int TabContentHeight(V::ControlContainer& tab)
{
    const CTabImpl* part = PartOf<CTabImpl>(&tab);
    // The bar is no content; UpdateTabScrolling adds its height separately.
    const V::Control* bar = part ? part->ScrollBar() : nullptr;
    int height = 0;
    ForEachChild(tab, [&](V::Control& child) {
        if (&child != bar && child.Visible() && !IsSeparator(&child))
            height = std::max(height, child.Height());
    });
    return height;
}

void UpdateTabScrolling(V::ControlContainer& tab)
{
    CTabImpl* part = PartOf<CTabImpl>(&tab);
    if (!part || g_scrollingTab)
        return;
    // Changing the bar or the tab below may raise events that lead back here. The flag turns such
    // nested calls away, and Reset clears it on either return.
    g_scrollingTab = true;
    struct Reset {
        ~Reset() { g_scrollingTab = false; }
    } reset;

    M::Slider* bar = part->ScrollBar();
    int contentWidth = 0, contentHeight = 0;
    ForEachChild(tab, [&](V::Control& child) {
        if (&child == bar || !child.Visible())
            return;
        contentWidth = child.Left() + child.Width(); // the last one counts
        contentHeight = std::max(contentHeight, child.Height());
    });
    const int tabWidth = tab.Width();
    if (contentWidth < tabWidth) {
        // The height goes back to the content's just when the bar disappears; with the bar already
        // hidden the tab is left as it is.
        if (bar->Visible()) {
            bar->SetVisible(false);
            tab.SetHeight(contentHeight);
        }
        return;
    }
    const int excess = contentWidth - tabWidth;
    bar->SetMin(0);
    bar->SetMax(static_cast<std::uint32_t>(excess));
    bar->SetSmallChange(Spreadsheet::Defaults::LineWidth());
    // Content 3000 wide in a tab of 2000 has an excess of 1000 and a large change of 666. The
    // product is formed in 64 bits, as two int lengths multiplied could overflow.
    bar->SetLargeChange(contentWidth > 0 ? static_cast<int>(static_cast<long long>(excess) * tabWidth / contentWidth)
                                         : 0);
    if (!bar->Visible())
        bar->SetWidth(tabWidth);
    // Content that grows while the bar shows keeps the bar below it.
    if (bar->Top() != -contentHeight)
        bar->SetTop(-contentHeight);
    bar->SetVisible(true);
    // Resized just when the height differs. RibbonPagesHeight reads this height while the bar
    // shows.
    if (tab.Height() != contentHeight + bar->Height())
        tab.SetHeight(contentHeight + bar->Height());
}

void ScrollTab(V::ControlContainer& tab)
{
    const CTabImpl* part = PartOf<CTabImpl>(&tab);
    if (!part)
        return;
    for (const auto& child : tab)
        if (child && RibbonPartOf(child.Get())) {
            // Moving the first ribbon child is enough, since LayoutRow starts from its Left: a
            // scroll value of 500 puts it at -500 and the others follow.
            child->SetLeft(-static_cast<int>(part->ScrollBar()->ScrollValue()));
            break;
        }
    LayoutRow(tab);
}

} // namespace Ribbon
