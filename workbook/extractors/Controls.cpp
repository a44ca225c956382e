/*
 * Reads and writes the text of form controls, walks their parent chains, builds and searches
 * command bar menus, and flattens rich text to a plain string. The menu builders share one step
 * that creates a control through the application's factory and adds it to its parent; the searches
 * share one recursive walk. The rich text functions call each other from text to block to item,
 * and items recurse into their children.
 */
#include "workbook/extractors/Controls.h"

#include "foundation/Cast.h"
#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"
#include "model/RichText.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/Form.h"
#include "model/vba/OtherControls.h"

#include <algorithm>

namespace SpreadsheetExtractors {

namespace controls_detail {

namespace Vba = Spreadsheet::Vba;

// The result is null when the factory makes no control, and then the parent is left unchanged;
// callers must check before using it.
Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> AddMenuControl(Spreadsheet::Menu::Controls& parent,
                                                                  std::int32_t kind)
{
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> control =
        Spreadsheet::Application::Instance().GetFactory().CreateMenuControl(kind);
    if (control)
        parent.Add(control);
    return control;
}

// A control is tested before its own children, and its children before its next sibling, so the
// first match in that order wins when names repeat.
Spreadsheet::Menu::Control* FindIn(const Spreadsheet::Menu::ControlParent& parent, std::u16string_view name)
{
    const Spreadsheet::Menu::Controls& controls = parent.GetControls();
    for (unsigned i = 0; i < controls.Count(); ++i) {
        Spreadsheet::Menu::Control* control = controls.Item(i).Get();
        if (!control)
            continue;
        if (Utils::EqualsNoCase(control->Name(), name))
            return control;
        if (const auto* inner = Spreadsheet::Cast::To<Spreadsheet::Menu::ControlParent>(control))
            if (Spreadsheet::Menu::Control* found = FindIn(*inner, name))
                return found;
    }
    return nullptr;
}

// The flag is cleared only once something was added, so empty pieces leave no stray separator:
// "a", "", "b" with "," give "a,b".
void AppendNonEmpty(std::u16string& out, const std::u16string& piece, std::u16string_view separator, bool& first)
{
    if (piece.empty())
        return;
    if (!first)
        out += separator;
    out += piece;
    first = false;
}

} // namespace controls_detail

// The kind is found by casting, so a control that is neither a text box nor a label ends in the
// empty string.
std::u16string Controls::Text(const Spreadsheet::Vba::Control& control)
{
    if (const auto* box = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::TextBox>(&control))
        return box->Text();
    if (const auto* label = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Label>(&control))
        return label->Caption();
    return {};
}

void Controls::Text(Spreadsheet::Vba::Control& control, const std::u16string& text)
{
    if (auto* box = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::TextBox>(&control))
        box->SetText(text);
    else if (auto* label = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Label>(&control))
        label->SetCaption(text);
}

// Walks upwards and stops at the first form, so with nested forms the nearest one is returned;
// null when there is none or the control is null.
Spreadsheet::Vba::Control* FormOf(Spreadsheet::Vba::Control* control)
{
    for (Spreadsheet::Vba::Control* c = control; c; c = c->Parent())
        if (Spreadsheet::Cast::To<Spreadsheet::Vba::Form>(c))
            return c;
    return nullptr;
}

// A null control gives null.
Spreadsheet::Vba::Control* OutermostParent(Spreadsheet::Vba::Control* control)
{
    Spreadsheet::Vba::Control* top = control;
    while (top && top->Parent())
        top = top->Parent();
    return top;
}

// A container is asked for its own maximum, another control has just its id; 0 is raised to 1.
std::uint32_t MaxControlId(const Spreadsheet::Vba::Control& control)
{
    if (const auto* container = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(&control))
        return std::max<std::uint32_t>(container->MaxControlId(), 1);
    return std::max<std::uint32_t>(control.ID(), 1);
}

// The control already belongs to the parent when its caption, tag and image id are filled in. Null
// when none could be created.
Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> Menu::AddCommand(std::u16string_view caption,
                                                                    Spreadsheet::Menu::Controls& parent,
                                                                    std::u16string_view tag, std::int32_t imageId)
{
    auto control = controls_detail::AddMenuControl(parent, Spreadsheet::Menu::KindCommand);
    if (control) {
        control->SetCaption(caption);
        control->SetTag(tag);
        control->data = imageId;
    }
    return control;
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> Menu::AddPopup(Spreadsheet::Menu::Controls& parent,
                                                                  std::u16string_view caption, std::u16string_view tag,
                                                                  std::int32_t imageId)
{
    auto control = controls_detail::AddMenuControl(parent, Spreadsheet::Menu::KindPopup);
    if (control) {
        control->SetCaption(caption);
        // An empty tag leaves the new popup's tag untouched, whereas AddCommand sets the tag even
        // when it is empty.
        if (!tag.empty())
            control->SetTag(tag);
        control->data = imageId;
    }
    return control;
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> Menu::AddSeparator(Spreadsheet::Menu::Controls& parent)
{
    return controls_detail::AddMenuControl(parent, Spreadsheet::Menu::KindSeparator);
}

// Null when there is no application yet, as well as when no bar has the name.
Spreadsheet::Menu::Bar* Menu::FindBar(std::u16string_view name)
{
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    return app ? app->GetCommandBars().Find(name) : nullptr;
}

Spreadsheet::Menu::Control* Menu::FindControl(std::u16string_view barName, std::u16string_view controlName)
{
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    if (!app)
        return nullptr;
    // A named bar limits the search to itself: if it is missing the result is null, and the other
    // bars are not tried.
    if (!barName.empty()) {
        const Spreadsheet::Menu::Bar* bar = FindBar(barName);
        return bar ? controls_detail::FindIn(*bar, controlName) : nullptr;
    }
    const Spreadsheet::Menu::Bars& bars = app->GetCommandBars();
    // Bars are searched in their order, each to its full depth, and the first match ends the
    // search.
    for (unsigned i = 0; i < bars.Count(); ++i)
        if (const Spreadsheet::Menu::Bar* bar = bars.Item(i).Get())
            if (Spreadsheet::Menu::Control* found = controls_detail::FindIn(*bar, controlName))
                return found;
    return nullptr;
}

std::u16string RichText::PlainText(const Spreadsheet::RichText::Text& text)
{
    std::u16string out;
    for (unsigned i = 0; i < text.Count(); ++i) {
        // The line break depends on the position, not on the content, so an empty or null block
        // still keeps its line: "a", null, "b" give "a", an empty line and "b".
        if (i)
            out += u'\n';
        if (const auto& block = text.Item(i))
            out += PlainText(*block);
    }
    return out;
}

std::u16string RichText::PlainText(const Spreadsheet::RichText::Block& block)
{
    std::u16string out;
    bool first = true;
    // Null items and items without text add neither text nor comma.
    for (unsigned i = 0; i < block.Count(); ++i)
        if (const auto& item = block.Item(i))
            controls_detail::AppendNonEmpty(out, PlainText(*item), u",", first);
    return out;
}

std::u16string RichText::PlainText(const Spreadsheet::RichText::Item& item)
{
    using Kind = Spreadsheet::RichText::Item::Kind;
    // Text() refreshes a cell reference's cached text; the item stays the same.
    std::u16string out = const_cast<Spreadsheet::RichText::Item&>(item).Text();
    const std::int32_t kind = item.GetKind();
    // Only these kinds take in their children; for other kinds the item's own text is the whole
    // result.
    if (kind == Kind::KindDiv || kind == Kind::KindP || kind == Kind::KindField) {
        std::u16string children;
        bool first = true;
        for (unsigned i = 0; i < item.Count(); ++i)
            if (const auto& child = item.Child(i))
                controls_detail::AppendNonEmpty(children, PlainText(*child), u"\n", first);
        // The children's text follows the item's own directly: own text "x" with children "a" and
        // "b" gives "xa", a line break and "b".
        out += children;
    }
    return out;
}

} // namespace SpreadsheetExtractors
