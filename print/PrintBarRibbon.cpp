// The print bar on a ribbon tab: its controls made by the ribbon factory,
// placed in their groups, reporting clicks, typing and choices to the bar
// and showing the bar's states.

#include "print/PrintBar.h"

#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaEvents.h"
#include "ribbon/ControlImpl.h"
#include "ribbon/Factory.h"
#include "ribbon/Layout.h"

#include <algorithm>

namespace PrintLib::PrintBar {

namespace print_bar_ribbon_detail {

namespace M = Spreadsheet::Vba::Controls;
using ControlPtr = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>;
using Names = std::initializer_list<const char16_t*>;

// Builds the ribbon control for one kind of state, or an empty pointer for a value outside the
// enum, which Setup skips. The factory's result is a temporary and a second owner is made from its
// raw pointer, so this works only with a reference count kept in the object itself.
ControlPtr Made(Kind kind)
{
    Ribbon::CFactory& factory = Ribbon::CFactory::Instance();
    switch (kind) {
    case Kind::ImageButton: return ControlPtr(factory.CreateImageButton().Get());
    case Kind::ComboBox: return ControlPtr(factory.CreateComboBox().Get());
    case Kind::Label: return ControlPtr(factory.CreateLabel().Get());
    case Kind::TextBox: return ControlPtr(factory.CreateTextBox().Get());
    case Kind::SpinButton: return ControlPtr(factory.CreateSpinButton().Get());
    }
    return {};
}

// Text of a row's first column. A value that is no string reads as empty, so Publish sees it as
// different from a non-empty item and fills the list again.
std::u16string RowText(const Spreadsheet::Vba::Controls::ListItem& row)
{
    const _st_variant& value = row.Value(0);
    return value.IsString() ? std::u16string(value.GetString()) : std::u16string();
}

// The part of the ribbon control its layout reads.
void FixWidth(Spreadsheet::Vba::Control* control, int width)
{
    // Setup derives widths by subtraction and counts a missing control as 0, so a result can be
    // zero or negative; the control then keeps the width it has.
    if (!control || width <= 0)
        return;
    if (Ribbon::CControlImpl* part = Ribbon::RibbonPartOf(control))
        part->manualSize = 1;
    control->SetWidth(width);
}

} // namespace print_bar_ribbon_detail

namespace pr = print_bar_ribbon_detail;

// The pointer is borrowed: m_models keeps the control alive. Unknown names give null, which lets
// Setup pass over controls that were not made.
Spreadsheet::Vba::Control* CSite::Model(const std::u16string& name) const
{
    auto found = m_models.find(name);
    return found == m_models.end() ? nullptr : found->second.Get();
}

// Works in a fixed order: make and subscribe the controls, place them, set the widths, then bring
// the indicators up to date. Call it once per bar, because emplace keeps the first control stored
// under a name.
void CSite::Setup(Spreadsheet::Vba::ControlContainer& tab)
{
    Ribbon::CFactory& factory = Ribbon::CFactory::Instance();
    for (const std::u16string& name : m_order) {
        const CControlState& state = Control(name);
        pr::ControlPtr model = pr::Made(state.kind);
        if (!model)
            continue;
        model->SetName(name);
        model->SetControlTipText(state.tooltip);
        // Only what stays fixed is set here; pushed, enabled, text and list contents come with
        // Publish. An image button is also a button, so its icons are handled inside this branch.
        if (auto* button = dynamic_cast<pr::M::Button*>(model.Get())) {
            button->SetCaption(state.caption);
            button->SetToggle(state.toggle);
            if (auto* image = dynamic_cast<pr::M::ImageButton*>(button)) {
                if (state.image != ::Utils::Invalid<std::uint32_t>)
                    image->SetImage(state.image);
                if (state.imageDisabled != ::Utils::Invalid<std::uint32_t>)
                    image->SetImageDisabled(state.imageDisabled);
            }
        } else if (auto* label = dynamic_cast<pr::M::Label*>(model.Get())) {
            label->SetCaption(state.caption);
        } else if (auto* spin = dynamic_cast<pr::M::SpinButton*>(model.Get())) {
            // The range starts at 1, in line with Publish, which passes on positive values only.
            spin->SetMin(1);
            spin->SetMax(64536);
        } else if (auto* combo = dynamic_cast<pr::M::ComboBox*>(model.Get())) {
            // A choice in a combo is announced by its rows, so they need a subscription besides
            // the one to the control.
            if (combo->Rows())
                Subscribe(&combo->Rows()->Sender());
        }
        // Comes after the settings above, so events the control raises while caption or range are
        // set do not reach the bar as if the user had acted.
        Subscribe(&model->Sender());
        // The first entry also switches on Publish and OnControlEvent, which both do nothing while
        // the map is empty.
        m_models.emplace(name, model);
    }
    // Groups side by side, separators between them.
    auto add = [&](Spreadsheet::Vba::ControlContainer& into, const pr::Names& names) {
        for (const char16_t* name : names)
            if (Spreadsheet::Vba::Control* control = Model(name))
                into.Insert(pr::ControlPtr(control));
    };
    bool first = true;
    // Places one group: a single row goes straight onto the tab, several rows are stacked in a
    // column. Every group but the first is preceded by a separator. The name lists live only until
    // the call ends, so they must not be kept.
    auto group = [&](std::initializer_list<pr::Names> rows) {
        if (!first)
            tab.Insert(pr::ControlPtr(factory.CreateSeparator().Get()));
        first = false;
        if (rows.size() == 1) {
            auto row = factory.CreateGroupRow();
            tab.Insert(pr::ControlPtr(row.Get()));
            add(*row, *rows.begin());
            return;
        }
        auto column = factory.CreateGroupColumn();
        tab.Insert(pr::ControlPtr(column.Get()));
        for (const pr::Names& names : rows) {
            auto row = factory.CreateGroupRow();
            column->Insert(pr::ControlPtr(row.Get()));
            add(*row, names);
        }
    };
    group({{u"Btn.Print"}});
    group({{u"Btn.Printer", u"Combo.Printer"}, {u"Lbl.Paper", u"Combo.Paper", u"Combo.Collated"}});
    group({{u"Lbl.Copies", kCopies, kCopiesSpin}, {u"Lbl.SelectPages", kPageRange}});
    group({{u"Btn.Book", u"Btn.Sheet", u"Btn.SelectedSheets"}});
    group({{u"Btn.Portrait", u"Btn.Landscape"}});
    group({{u"Btn.Prev", kPageBox, u"Lbl.Pages", kPageCount, u"Btn.Next"}});
    group({{u"Btn.FitToPage"}});
    group({{u"Btn.Margins", u"Btn.ZoomToWindow"}});

    // Widths that follow from the measured ones.
    auto width = [&](const char16_t* name) { return Model(name) ? Model(name)->Width() : 0; };
    const int line = Spreadsheet::Defaults::LineWidth(1);
    // Fixed widths go first, because the calculations below read the widths of other controls.
    for (const std::u16string& name : m_order)
        if (Control(name).width > 0)
            pr::FixWidth(Model(name), Control(name).width);
    // The paper box takes what is left, so the second row ends level with the first. With a
    // printer combo of 200, its button 24, label 50, collation 70 and a line of 1, it becomes 200
    // + 24 - 50 - 70 - 1 = 103.
    pr::FixWidth(Model(u"Combo.Paper"), width(u"Combo.Printer") + width(u"Btn.Printer") - width(u"Lbl.Paper") -
                                            width(u"Combo.Collated") - line);
    // Multiplies before dividing to lose less to integer rounding. A button 21 wide gives a box of
    // 31 and a copies box of 31 * 5 / 2 = 77; with a spin button of 16 and a line of 1 the
    // page-range box is 77 + 16 - 1 = 92.
    const int box = width(u"Btn.Prev") * 3 / 2;
    pr::FixWidth(Model(kPageBox), box);
    pr::FixWidth(Model(kPageCount), box);
    pr::FixWidth(Model(kCopies), box * 5 / 2);
    pr::FixWidth(Model(u"Lbl.SelectPages"), width(u"Lbl.Copies"));
    pr::FixWidth(Model(kPageRange), box * 5 / 2 + width(kCopiesSpin) - line);
    if (Spreadsheet::Vba::Control* spin = Model(kCopiesSpin))
        if (Ribbon::CControlImpl* part = Ribbon::RibbonPartOf(spin))
            part->attachedToPrevious = 1;
    UpdateIndicators();
}

// Setting a control can raise events that lead back here, so m_publishing makes a nested call
// return at once. Texts, lists and selections are compared first and written only where they
// differ.
void CSite::Publish()
{
    if (m_models.empty() || m_publishing)
        return;
    m_publishing = true;
    for (const auto& [name, model] : m_models) {
        const CControlState& state = Control(name);
        model->SetEnabled(state.enabled);
        if (auto* button = dynamic_cast<pr::M::Button*>(model.Get())) {
            button->SetPushed(state.pushed);
        } else if (auto* text = dynamic_cast<pr::M::TextBox*>(model.Get())) {
            // A box that already shows the text is left alone, so it is not rewritten under a user
            // who is typing in it.
            if (text->Text() != state.text)
                text->SetText(state.text);
        } else if (auto* spin = dynamic_cast<pr::M::SpinButton*>(model.Get())) {
            // A negative value would turn into a huge number in the unsigned cast; zero and below
            // leave the spin button as it is.
            if (state.value > 0)
                spin->SetSpinValue(static_cast<std::uint32_t>(state.value));
        } else if (auto* combo = dynamic_cast<pr::M::ComboBox*>(model.Get())) {
            Spreadsheet::Vba::Controls::ListItems* rows = combo->Rows();
            if (!rows)
                continue;
            // Counts are compared first, which keeps the index into state.items in range below. A
            // missing row counts as a difference.
            bool same = rows->Count() == state.items.size();
            for (unsigned i = 0; same && i < rows->Count(); ++i)
                same = rows->Item(i) && pr::RowText(*rows->Item(i)) == state.items[i];
            if (!same) {
                rows->Clear();
                for (const std::u16string& item : state.items)
                    rows->Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::ListItem>(_st_variant(item)));
            }
            // An invalid or outdated selection becomes None: index 3 in a list of 3 items selects
            // nothing. This follows the refill, since the index refers to the new rows.
            const std::uint32_t index = state.selected < state.items.size()
                                            ? static_cast<std::uint32_t>(state.selected)
                                            : Spreadsheet::Vba::Controls::ListItems::None;
            if (rows->ListIndex() != index)
                rows->SetListIndex(index);
        }
    }
    m_publishing = false;
}

// Sorts an event to the bar's handler for clicks, typing, choices or spinning. False means that it
// did not come from one of the bar's controls and the caller still has to deal with it.
bool CSite::OnControlEvent(const EventService::CEvent& event)
{
    namespace T = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (m_models.empty())
        return false;
    if (id == T::ListItems_ListIndexChanged) {
        // The combo whose choice no longer is the bar's.
        for (const auto& [name, model] : m_models)
            if (auto* combo = dynamic_cast<pr::M::ComboBox*>(model.Get()); combo && combo->Rows()) {
                // The combo is found by comparing each list with its state: with 2 stored and 4
                // shown, the choice is 4. An index that Publish has just written equals the state
                // and so causes no change. None is passed over, since an emptied list is not a
                // choice.
                const std::uint32_t index = combo->Rows()->ListIndex();
                if (index != Spreadsheet::Vba::Controls::ListItems::None && index != Control(name).selected) {
                    OnSelectionChanged(name, index);
                    break;
                }
            }
        return true;
    }
    const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
    Spreadsheet::Vba::Control* sender = base ? base->Sender() : nullptr;
    if (!sender)
        return false;
    const std::u16string name = sender->Name();
    // The name alone is not enough: a control elsewhere may bear the same one, so the sender must
    // also be the very object stored under it.
    if (m_models.find(name) == m_models.end() || Model(name) != sender)
        return false;
    if (id == T::Control_Click) {
        Command(name);
    } else if (id == T::TextBox_TextChanged) {
        if (auto* text = dynamic_cast<pr::M::TextBox*>(sender))
            OnTextChanged(name, text->Text());
    } else if (id == T::Scrollbar_ValueChanged) {
        // The spin button reports its new value under the scroll bar's event id, so the cast
        // decides whether the event concerns the copies.
        if (auto* spin = dynamic_cast<pr::M::SpinButton*>(sender))
            OnSpinChanged(static_cast<std::int32_t>(spin->SpinValue()));
    }
    // Whatever else a control says about itself changes nothing of the bar.
    return true;
}

} // namespace PrintLib::PrintBar
