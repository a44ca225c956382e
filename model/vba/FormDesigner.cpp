/*
 * Builds the form designer and keeps its parts in step. FormView creates the editor, tree,
 * property list and splitters and subscribes to each of them. A selection made in the tree goes to
 * the editor, and one made in the editor goes back to the tree. FormView also listens to the
 * form's containers, so a control added or detached changes the tree in place, while a new form
 * rebuilds it. Splitter moves and size changes end in LayoutChildren, which places the parts
 * around the two splitters.
 */
#include "model/vba/FormDesigner.h"

#include "foundation/Units.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"
#include "model/vba/ScrollRange.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/TabStrip.h"
#include "model/vba/Tree.h"
#include "model/vba/VbaEvents.h"
#include "model/vba/VbaFactory.h"

#include <algorithm>
#include <functional>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

// The factory's control for the kind as a T; a plain T when the factory
// makes none of that class.
template <class T>
Spreadsheet::SharedPtr<T> Made(std::int32_t kind)
{
    // Adopt takes over the factory's count, and the result takes a count of its own while this one
    // is still held. An object of another class casts to null and is released on return.
    auto control = Spreadsheet::SharedPtr<Control>::Adopt(Factory().CreateControl(kind));
    if (auto* made = control ? static_cast<T*>(control->Cast(T::TypeId())) : nullptr)
        return Spreadsheet::SharedPtr<T>(made);
    return Spreadsheet::MakeShared<T>();
}

ControlContainer* AsContainer(Control* control)
{
    return control ? static_cast<ControlContainer*>(control->Cast(ControlContainer::TypeId())) : nullptr;
}

// The RefEdit control's class.
constexpr Utils::Guid RefEditClassId{0x00024512, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// Accept visits the bases first, so the most derived kind's text is left.
class CControlClass : public Spreadsheet::Visitors::Vba::Control {
public:
    // Clears what the visits of the form's bases left, so AddControl shows the form's name without
    // a bracketed class.
    void Visit(const Vba::Form&) override { text.clear(); }
    void Visit(const UserForm&) override { text = u"Page"; }
    void Visit(const ToggleButton&) override { text = u"Toggle Button"; }
    void Visit(const TextBox&) override { text = u"Textbox"; }
    void Visit(const TabStrip&) override { text = u"Tab Strip"; }
    void Visit(const SpinButton&) override { text = u"Spin Button"; }
    void Visit(const Scrollbar&) override { text = u"Scrollbar"; }
    void Visit(const OptionButton&) override { text = u"Option Button"; }
    void Visit(const MultiPage&) override { text = u"MultiPage"; }
    void Visit(const List&) override { text = u"List"; }
    void Visit(const Label&) override { text = u"Label"; }
    void Visit(const Image&) override { text = u"Image"; }
    void Visit(const Frame&) override { text = u"Frame"; }
    void Visit(const ComboBox&) override { text = u"Combobox"; }
    void Visit(const Checkbox&) override { text = u"Checkbox"; }
    void Visit(const Button&) override { text = u"Command Button"; }
    void Visit(const ActiveX& control) override
    {
        text = control.ClassInfo().classId == RefEditClassId ? u"RefEdit" : u"Control";
    }
    std::u16string text;
};

} // namespace

std::u16string DesignerClassText(const Control& control)
{
    CControlClass visitor;
    control.Accept(visitor);
    return visitor.text;
}

// ---- FormEditor

FormEditor::FormEditor() : ControlWithScrollbars<Control>(KindCode) {}

FormEditor::~FormEditor() = default;

const void* FormEditor::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Control>::Cast(typeId);
}

void* FormEditor::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Control>::Cast(typeId);
}

void FormEditor::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void FormEditor::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void FormEditor::OnFormChanged()
{
    UpdateScrollRanges();
    Fire(FormEditor_Changed);
}

void FormEditor::SetForm(Form* form)
{
    if (form == m_form.Get())
        return;
    m_form = Spreadsheet::SharedPtr<Form>(form);
    // The selection belonged to the former form. It is cleared directly, so listeners get
    // FormEditor_Changed but no FormEditor_SelectionChanged.
    m_selected = nullptr;
    OnFormChanged();
}

void FormEditor::SetSelectedControl(Control* control)
{
    // This check also ends the round between editor and tree: the event fired below makes FormView
    // select the tree item, and if the tree's own event leads back here, the control is already
    // the selected one.
    if (control == m_selected.Get())
        return;
    m_selected = Spreadsheet::SharedPtr<Control>(control);
    OnSelectionChanged();
    Fire(FormEditor_SelectionChanged);
}

void FormEditor::UpdateScrollRanges()
{
    Control* horizontal = HorizontalScrollbar().Get();
    Control* vertical = VerticalScrollbar().Get();
    if (!m_form) {
        DisableScrollbar(horizontal, false);
        DisableScrollbar(vertical, false);
        return;
    }
    // Works in 64 bits so that adding the margin cannot overflow. A form 5000 wide in an editor
    // 3000 wide has a content of 5080, which leaves 2080 to scroll. Content equal to the view
    // still takes the enabled path, with a range of 0. The bar's current value is passed along to
    // keep the scroll position; a value that is not a number counts as 0.
    const auto update = [](Control* bar, std::int64_t content, std::int64_t view) {
        if (content < view) {
            DisableScrollbar(bar, true);
            return;
        }
        std::uint32_t value = 0;
        if (bar) {
            const _st_variant current = bar->Value();
            value = current.IsNumber() ? static_cast<std::uint32_t>(current.ToDouble()) : 0u;
        }
        EnableScrollRange(bar, static_cast<std::uint32_t>(content - view), static_cast<std::int32_t>(view), value);
    };
    update(horizontal, std::int64_t{m_form->Width()} + Margin, Width());
    update(vertical, std::int64_t{m_form->Height()} + Margin, Height());
}

void FormEditor::OnHorizontalAttached()
{
    ControlWithScrollbars<Control>::OnHorizontalAttached();
    // A bar attached after the form was set would otherwise have no range until the next size or
    // form change.
    UpdateScrollRanges();
}

void FormEditor::OnVerticalAttached()
{
    ControlWithScrollbars<Control>::OnVerticalAttached();
    UpdateScrollRanges();
}

void FormEditor::OnSizeChanged()
{
    ControlWithScrollbars<Control>::OnSizeChanged();
    UpdateScrollRanges();
}

// ---- FormView

FormView::FormView() : ControlWithScrollbars<Control>(KindCode)
{
    // The setter takes its own count before the temporary pointer goes at the end of the
    // statement. The attached hooks called by these setters are virtual, but during construction
    // FormView's own versions run, not those of a derived class.
    SetEditor(Made<FormEditor>(FormEditor::KindCode).Get());
    SetPropertyList(Made<List>(24).Get());
    SetHorizontalSplitter(Made<Splitter>(1005).Get());
    SetVerticalSplitter(Made<Splitter>(1005).Get());
    SetTree(Made<Tree>(Tree::KindCode).Get());
    m_horizontalSplitter->SetOrientation(false);
    m_verticalSplitter->SetOrientation(true);

    if (Columns* columns = m_list->GetColumns()) {
        columns->SetDisplayHeader(true);
        for (const char16_t* caption : {u"Property", u"Value"}) {
            auto column = Spreadsheet::MakeShared<Column>();
            column->SetCaption(caption);
            columns->Insert(column);
        }
    }
    if (Columns* columns = m_tree->GetColumns()) {
        columns->SetDisplayHeader(false);
        // One column is enough: AddControl writes its text to column 0.
        columns->Insert(Spreadsheet::MakeShared<Column>());
    }
    // The parts are owned here rather than by a container, so they have no
    // parent control.
}

FormView::~FormView() = default;

const void* FormView::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Control>::Cast(typeId);
}

void* FormView::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Control>::Cast(typeId);
}

void FormView::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void FormView::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

namespace {
template <class T>
void Replace(EventService::CReceiver& receiver, Spreadsheet::SharedPtr<T>& field, T* control)
{
    // The old part is unsubscribed while the field still holds it, since the assignment below may
    // release the last count. A null control just leaves the field empty.
    if (field)
        receiver.Unsubscribe(&field->Sender());
    field = Spreadsheet::SharedPtr<T>(control);
    if (field)
        receiver.Subscribe(&field->Sender());
}
} // namespace

void FormView::SetEditor(FormEditor* editor)
{
    Replace(*this, m_editor, editor);
    if (m_editor)
        OnEditorAttached();
}

void FormView::SetPropertyList(List* list)
{
    Replace(*this, m_list, list);
    if (m_list)
        OnPropertyListAttached();
}

void FormView::SetTree(Tree* tree)
{
    Replace(*this, m_tree, tree);
    if (m_tree)
        OnTreeAttached();
}

void FormView::SetHorizontalSplitter(Splitter* splitter)
{
    Replace(*this, m_horizontalSplitter, splitter);
    if (m_horizontalSplitter)
        OnHorizontalSplitterAttached();
}

void FormView::SetVerticalSplitter(Splitter* splitter)
{
    Replace(*this, m_verticalSplitter, splitter);
    if (m_verticalSplitter)
        OnVerticalSplitterAttached();
}

void FormView::OnEditorAttached()
{
    m_editor->SetBorderStyle(1);
}

void FormView::OnPropertyListAttached()
{
    m_list->SetBorderStyle(1);
}

void FormView::OnTreeAttached()
{
    m_tree->SetBorderStyle(1);
}

void FormView::OnHorizontalSplitterAttached()
{
    m_horizontalSplitter->SetCollapseMode(1);
}

void FormView::OnVerticalSplitterAttached()
{
    m_verticalSplitter->SetCollapseMode(1);
}

void FormView::SetForm(Form* form)
{
    if (form == m_form.Get())
        return;
    if (m_form) {
        // Walks the old form's whole tree, plain controls included, which is wider than the set
        // ListenToContainers subscribes. It has to run before m_form is replaced, because that may
        // free the old form and its controls.
        std::function<void(Control*)> forget = [&](Control* control) {
            Unsubscribe(&control->Sender());
            if (ControlContainer* container = AsContainer(control))
                for (const auto& child : *container)
                    if (child)
                        forget(child.Get());
        };
        forget(m_form.Get());
    }
    m_form = Spreadsheet::SharedPtr<Form>(form);
    if (m_form)
        ListenToContainers(m_form.Get());
    // The editor gets the form first and drops its old selection; the tree is refilled after that.
    if (m_editor)
        m_editor->SetForm(form);
    Rebuild();
}

void FormView::ListenToContainers(Control* control)
{
    ControlContainer* container = AsContainer(control);
    if (!container)
        return;
    // Only containers are subscribed, as they are where controls get added and detached; a plain
    // control has already returned above.
    Subscribe(&container->Sender());
    for (const auto& child : *container)
        if (child)
            ListenToContainers(child.Get());
}

ListItem* FormView::MakePropertyRow()
{
    return new ListItem;
}

TreeItem* FormView::AddControl(Control* control, TreeItem* parent, std::uint32_t index)
{
    if (!control || !m_tree)
        return nullptr;
    TreeItems& items = parent ? parent->Children() : m_tree->Items();
    TreeItem* item = items.Add(index);
    const std::u16string cls = DesignerClassText(*control);
    // A button named "Ok" is shown as "Ok [Command Button]".
    item->SetValue(0, _st_variant(cls.empty() ? control->Name() : control->Name() + u" [" + cls + u"]"));
    // Stored as a Control pointer because FollowTreeSelection casts the data back to exactly that
    // type, and FindItem compares it by address. The item does not keep the control alive through
    // this pointer.
    item->SetData(control);
    if (ControlContainer* container = AsContainer(control)) {
        for (const auto& child : *container)
            if (child)
                AddControl(child.Get(), item, Utils::Invalid<std::uint32_t>);
    }
    return item;
}

void FormView::Rebuild()
{
    if (m_list) {
        if (m_list->Rows())
            m_list->Rows()->Clear();
        m_list->SetEnabled(m_form != nullptr);
    }
    if (m_tree) {
        m_tree->Items().Clear();
        m_tree->SetEnabled(m_form != nullptr);
    }
    // Without a form the list and the tree stay empty and disabled.
    if (!m_form || !m_tree)
        return;
    TreeItem* root = AddControl(m_form.Get(), nullptr, Utils::Invalid<std::uint32_t>);
    // Replaces the control name that AddControl wrote, so the root shows the form's class name.
    root->SetValue(0, _st_variant(m_form->ClassName()));
    m_tree->Items().Expand(1);
}

TreeItem* FormView::FindItem(const Control* control) const
{
    if (!control || !m_tree)
        return nullptr;
    // Held in a std::function so that the lambda can call itself for the children.
    std::function<TreeItem*(const TreeItems&)> search = [&](const TreeItems& items) -> TreeItem* {
        for (const auto& item : items) {
            if (!item)
                continue;
            if (item->Data() == control)
                return item.Get();
            if (TreeItem* found = search(item->Children()))
                return found;
        }
        return nullptr;
    };
    return search(m_tree->Items());
}

void FormView::RebuildPropertyRows()
{
    if (!m_list || !m_list->Rows())
        return;
    m_list->Rows()->Clear();
    // Rows come from the control's property accessors; the model's control
    // kinds have none yet, so the list stays empty.
}

void FormView::FollowTreeSelection()
{
    RebuildPropertyRows();
    TreeItem* item = m_tree ? m_tree->SelectedItem() : nullptr;
    auto* control = item ? static_cast<Control*>(item->Data()) : nullptr;
    if (control) {
        // A container starts the walk itself, a plain control starts it at its parent, so p is a
        // possible page from the first step.
        Control* path = AsContainer(control) ? control : control->Parent();
        // Show the pages that lead to the control.
        for (Control* p = path; p && p->Parent(); p = p->Parent()) {
            // The cast gives null unless the parent is a MultiPage. For a button on the third
            // page, p is that page and index is 2, so page 2 is selected if another one was
            // showing. The walk goes on to the top, which turns the outer MultiPages too when they
            // are nested.
            auto* pages = static_cast<MultiPage*>(p->Parent()->Cast(MultiPage::TypeId()));
            if (!pages)
                continue;
            const unsigned index = pages->IndexOf(p);
            if (index != Utils::Invalid<unsigned> && pages->SelectedIndex() != index)
                pages->SetSelectedIndex(index);
        }
    }
    // With no tree item selected the control is null, which clears the editor's selection as well.
    if (m_editor)
        m_editor->SetSelectedControl(control);
}

void FormView::OnEventFired(const EventService::CEvent& event)
{
    ControlWithScrollbars<Control>::OnEventFired(event);
    const auto id = event.GetId();
    if (id == Splitter_PositionChanged) {
        const Control* sender = static_cast<const Events::Base&>(event).Sender();
        // The split position counts downwards as a positive number while the top is its negative:
        // a split of 1200 puts the top at -1200.
        if (m_horizontalSplitter && sender == m_horizontalSplitter.Get())
            m_horizontalSplitter->SetTop(-m_horizontalSplitter->SplitPosition());
        else if (m_verticalSplitter && sender == m_verticalSplitter.Get())
            m_verticalSplitter->SetLeft(m_verticalSplitter->SplitPosition());
        LayoutChildren();
    } else if (id == Tree_SelectionChanged) {
        FollowTreeSelection();
    } else if (id == FormEditor_SelectionChanged) {
        if (m_tree && m_editor)
            m_tree->SetSelectedItem(FindItem(m_editor->SelectedControl()));
    } else if (id == ControlContainer_ControlAdded) {
        // The sender is the child rather than the container that fired, so the container is found
        // through the child's parent.
        Control* child = static_cast<const Events::Base&>(event).Sender();
        ControlContainer* parent = child ? child->Parent() : nullptr;
        if (!parent)
            return;
        TreeItem* parentItem = FindItem(parent);
        if (!parentItem)
            return;
        // Inserted at the index the container gives the child, so the tree follows the container's
        // order.
        AddControl(child, parentItem, parent->IndexOf(child));
        // If the child is a container, controls added to it later must be heard too.
        ListenToContainers(child);
    } else if (id == ControlContainer_ControlDetaching) {
        Control* child = static_cast<const Events::Base&>(event).Sender();
        if (TreeItem* item = FindItem(child)) {
            // An item without a parent sits in the tree's own list. Removing the item takes the
            // items below it along.
            TreeItems& items = item->Parent() ? item->Parent()->Children() : m_tree->Items();
            items.RemoveAt(items.IndexOf(item));
        }
        if (m_editor) {
            // Climbs from the selected control, so the selection is also cleared when an ancestor
            // goes: detaching a frame deselects a button on it.
            for (Control* c = m_editor->SelectedControl(); c; c = c->Parent()) {
                if (c == child) {
                    m_editor->SetSelectedControl(nullptr);
                    break;
                }
            }
        }
    }
}

void FormView::OnSizeChanged()
{
    ControlWithScrollbars<Control>::OnSizeChanged();
    if (!m_horizontalSplitter || !m_verticalSplitter)
        return;
    Splitter& across = *m_horizontalSplitter;
    Splitter& down = *m_verticalSplitter;
    if (Width() >= 501 && Height() >= 501) {
        // Read before the limits change. Equal limits mean no range was set yet, so the default
        // positions below apply then, and later resizes keep the split the user chose.
        const bool hadRange = down.Minimum() != down.Maximum();
        across.SetMinimum(500);
        across.SetMaximum(Height() - 500);
        down.SetMinimum(500);
        down.SetMaximum(Width() - 500);
        if (!hadRange) {
            // At 4000 wide and 3000 high, the limits across are 500 and 2500, giving 1500; those
            // of the other splitter are 500 and 3500, giving 500 + 3000 / 3 = 1500.
            across.SetSplitPosition((across.Minimum() + across.Maximum()) / 2);
            down.SetSplitPosition(down.Minimum() + (down.Maximum() - down.Minimum()) / 3);
        }
    }
    if (across.SplitPosition() >= 1 && down.SplitPosition() >= 1) {
        const int fivePixels = Utils::PixelsToHiEnglishX(5);
        down.SetPosition(down.SplitPosition(), 0);
        down.SetSize(fivePixels, Height());
        across.SetPosition(0, -across.SplitPosition());
        // The width ends 40 short of the other splitter and never goes below 0: a left of 1500
        // gives 1460, a left of 30 gives 0.
        across.SetSize(std::max(0, down.Left() - 40), Utils::PixelsToHiEnglishY(5));
    }
    LayoutChildren();
}

void FormView::LayoutChildren()
{
    if (!m_horizontalSplitter || !m_verticalSplitter)
        return;
    Splitter& across = *m_horizontalSplitter;
    Splitter& down = *m_verticalSplitter;
    // Repeated here because a moved splitter reaches this method without passing through
    // OnSizeChanged.
    across.SetWidth(std::max(0, down.Left() - 40));
    if (m_tree) {
        m_tree->SetPosition(across.Left(), down.Top());
        // With the tree's top at 0 and the splitter's at -1200 the tree gets 0 + 1200 - 40 = 1160,
        // but not more than the height of the vertical splitter. A negative result becomes 0
        // below.
        const int treeHeight = std::min(m_tree->Top() - across.Top() - 40, down.Height());
        m_tree->SetSize(across.Width(), std::max(0, treeHeight));
    }
    if (m_list && m_tree) {
        const int listTop = across.Top() + across.Height() + 40;
        m_list->SetPosition(m_tree->Left(), listTop);
        const int bottom = down.Top() + down.Height();
        if (listTop > bottom) {
            m_list->SetVisible(false);
        } else {
            m_list->SetVisible(true);
            m_list->SetSize(m_tree->Width(), bottom - listTop);
        }
    }
    if (m_editor && m_tree) {
        m_editor->SetPosition(down.Left() + down.Width() + 40, m_tree->Top());
        // At 4000 wide, with the splitter at 1500 and 50 wide, 4000 - 50 - 1500 - 40 = 2410 is
        // left. With nothing left the editor is still moved but keeps its former size.
        const int remaining = Width() - down.Width() - down.Left() - 40;
        if (remaining > 0)
            m_editor->SetSize(remaining, down.Height());
    }
}

} // namespace Spreadsheet::Vba::Controls
