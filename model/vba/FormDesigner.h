#pragma once
// The form designer (kind 1014): a form editor surface (kind 1012) showing a
// user form and its selected control, a tree of the form's controls and a
// two-column property list, separated by two splitters, kept in step.

#include "model/vba/ScrollControls.h"
#include "model/vba/TreeEvents.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Vba {
class Form;
}

namespace Spreadsheet::Vba::EventTypes {
// Events::Base of the form editor.
inline const EventService::EventType FormEditor_Changed;
inline const EventService::EventType FormEditor_SelectionChanged;
} // namespace Spreadsheet::Vba::EventTypes

namespace Spreadsheet::Vba::Controls {

class List;
class ListItem;
class Splitter;
class Tree;
class TreeItem;

class FormEditor : public ControlWithScrollbars<Control> {
public:
    static constexpr std::int32_t KindCode = 1012;
    // The margin around the form inside the editor.
    static constexpr std::int32_t Margin = 80;

    FormEditor();
    ~FormEditor() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<FormEditor>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    // A new, empty editor.
    Control* Clone() const override { return new FormEditor; }
    void SetValue(const _st_variant& /*value*/) override {}
    _st_variant Value() const override { return _st_variant(); }

    // Updates the scroll ranges, then fires FormEditor_Changed.
    virtual void OnFormChanged();
    virtual void OnSelectionChanged() {}

    Form* GetForm() const { return m_form.Get(); }
    void SetForm(Form* form);
    Control* SelectedControl() const { return m_selected.Get(); }
    void SetSelectedControl(Control* control);
    void UpdateScrollRanges();

    void OnHorizontalAttached() override;
    void OnVerticalAttached() override;

protected:
    void OnSizeChanged() override;

private:
    // Counted: a form or control removed while shown stays valid here.
    Spreadsheet::SharedPtr<Form> m_form;
    Spreadsheet::SharedPtr<Control> m_selected;
};

class FormView : public ControlWithScrollbars<Control> {
public:
    static constexpr std::int32_t KindCode = 1014;

    FormView();
    ~FormView() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<FormView>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    // A new designer.
    Control* Clone() const override { return new FormView; }
    void SetValue(const _st_variant& /*value*/) override {}
    _st_variant Value() const override { return _st_variant(); }

    virtual void OnEditorAttached();
    virtual void OnPropertyListAttached();
    virtual void OnTreeAttached();
    virtual void OnHorizontalSplitterAttached();
    virtual void OnVerticalSplitterAttached();
    // Fills the tree from the form.
    virtual void Rebuild();
    virtual ListItem* MakePropertyRow();
    // Adds the control and, for a container, its children below the parent
    // item (or at the root) at the index.
    virtual TreeItem* AddControl(Control* control, TreeItem* parent, std::uint32_t index);

    Form* GetForm() const { return m_form.Get(); }
    // Shows the form in the editor and rebuilds the tree.
    void SetForm(Form* form);
    FormEditor* Editor() const { return m_editor.Get(); }
    List* PropertyList() const { return m_list.Get(); }
    Tree* GetTree() const { return m_tree.Get(); }
    Splitter* HorizontalSplitter() const { return m_horizontalSplitter.Get(); }
    Splitter* VerticalSplitter() const { return m_verticalSplitter.Get(); }
    void SetEditor(FormEditor* editor);
    void SetPropertyList(List* list);
    void SetTree(Tree* tree);
    void SetHorizontalSplitter(Splitter* splitter);
    void SetVerticalSplitter(Splitter* splitter);

    // The tree item whose data is the control, depth first; null when none.
    TreeItem* FindItem(const Control* control) const;

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnSizeChanged() override;

private:
    void LayoutChildren();
    void RebuildPropertyRows();
    void FollowTreeSelection();
    void ListenToContainers(Control* control);

    Spreadsheet::SharedPtr<Form> m_form; // counted, as in the editor
    Spreadsheet::SharedPtr<FormEditor> m_editor;
    Spreadsheet::SharedPtr<List> m_list;
    Spreadsheet::SharedPtr<Tree> m_tree;
    Spreadsheet::SharedPtr<Splitter> m_horizontalSplitter;
    Spreadsheet::SharedPtr<Splitter> m_verticalSplitter;
};

// The class text the designer's tree shows after a control's name; empty
// for the form itself.
std::u16string DesignerClassText(const Control& control);

} // namespace Spreadsheet::Vba::Controls
