/*
 * Ties a combo's rows, drop-down list and edit part together. The list is given the combo's own
 * rows, so a selection made through either is the same one. When the selected index changes,
 * OnEventFired copies the row's text to the edit part and then runs the hooks for text and
 * selection. Value reads the selected row first and falls back to the edit part.
 */
#pragma once
// The member definitions of ComboBoxImpl. The control and button forms are
// instantiated once in ComboBoxImpl.cpp; the sheet's shape form, whose base
// cannot be copied, is instantiated implicitly where it is used, so that its
// constrained copy constructor is never instantiated.

#include "foundation/CharCase.h"
#include "model/Shape.h"
#include "model/vba/Buttons.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/ControlText.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaFactory.h"

namespace Spreadsheet::Vba::Controls {

namespace combo_box_detail {

inline Spreadsheet::SharedPtr<Control> Made(std::int32_t kind)
{
    auto control = Spreadsheet::SharedPtr<Control>::Adopt(Factory().CreateControl(kind));
    Utils::Assert(control != nullptr, u"ComboBox: the factory made no part");
    return control;
}

// Cast returns a bare void pointer, so the static_cast is valid only because the List identifier
// was asked for.
inline List* AsList(Control* control)
{
    auto* list = control ? static_cast<List*>(control->Cast(List::TypeId())) : nullptr;
    Utils::Assert(list != nullptr, u"ComboBox: the drop-down part is no list");
    return list;
}

} // namespace combo_box_detail

template <class T>
ComboBoxImpl<T>::ComboBoxImpl(std::int32_t kind)
    : T(kind)
{
    Install(nullptr);
}

template <class T>
ComboBoxImpl<T>::ComboBoxImpl(const ComboBoxImpl& other)
    requires(!std::is_same_v<T, Spreadsheet::Shapes::Shape>)
    : T(other)
    , IComboBoxImpl()
    , m_flag(other.m_flag)
{
    Install(&other);
}

// Defaulted here rather than in the class, where List is only forward-declared; releasing
// m_dropList needs the full type.
template <class T>
ComboBoxImpl<T>::~ComboBoxImpl() = default;

// Columns and rows come first because SetDropList hands both to the list. A cloned list is thereby
// moved to the copy's own rows, so selecting in the copy leaves the source alone. This runs inside
// the constructor, so an OnSetTextBox override in a derived class is not reached from here.
template <class T>
void ComboBoxImpl<T>::Install(const ComboBoxImpl* source)
{
    if (source) {
        SetColumns(Spreadsheet::SharedPtr<Columns>::Adopt(new Columns(*source->m_columns)).Get());
        SetRows(Spreadsheet::SharedPtr<ListItems>::Adopt(new ListItems(*source->m_rows)).Get());
        // The local pointer holds the clone until the setter has taken its own reference.
        auto list = Spreadsheet::SharedPtr<Control>::Adopt(source->m_dropList->Clone());
        SetDropList(combo_box_detail::AsList(list.Get()));
        auto edit = Spreadsheet::SharedPtr<Control>::Adopt(source->m_editPart->Clone());
        SetEditPart(edit.Get());
        return;
    }
    SetColumns(Spreadsheet::SharedPtr<Columns>::Adopt(new Columns).Get());
    SetRows(Spreadsheet::SharedPtr<ListItems>::Adopt(new ListItems).Get());
    auto list = combo_box_detail::Made(24);
    SetDropList(combo_box_detail::AsList(list.Get()));
    SetEditPart(combo_box_detail::Made(23).Get());
}

template <class T>
const void* ComboBoxImpl<T>::Cast(std::uint32_t typeId) const
{
    if (typeId == IComboBoxImpl::TypeId())
        return static_cast<const IComboBoxImpl*>(this);
    return T::Cast(typeId);
}

template <class T>
void* ComboBoxImpl<T>::Cast(std::uint32_t typeId)
{
    // The cast to const selects the const overload, which would otherwise be this method again.
    return const_cast<void*>(static_cast<const ComboBoxImpl*>(this)->Cast(typeId));
}

template <class T>
void ComboBoxImpl<T>::SetFlag(std::uint8_t flag)
{
    if (flag == m_flag)
        return;
    m_flag = flag;
    OnFlagChanged();
}

template <class T>
void ComboBoxImpl<T>::SetRows(ListItems* rows)
{
    // A combo always has rows: its value and text are read from them.
    if (!rows || rows == m_rows.Get())
        return;
    if (m_rows)
        this->Unsubscribe(&m_rows->Sender());
    // Held here before the list receives the same pointer, and after the old rows were
    // unsubscribed while still alive.
    m_rows = Spreadsheet::SharedPtr<ListItems>(rows);
    if (m_rows)
        this->Subscribe(&m_rows->Sender());
    if (m_dropList)
        m_dropList->SetRows(rows);
}

// Unlike the rows, the columns are not subscribed to; they are read afresh whenever a value or
// text is needed.
template <class T>
void ComboBoxImpl<T>::SetColumns(Columns* columns)
{
    if (!columns)
        return;
    m_columns = Spreadsheet::SharedPtr<Columns>(columns);
    if (m_dropList)
        m_dropList->SetColumns(columns);
}

// The list must not be null, and rows and columns must already be installed. Passing the current
// list again works, since the member keeps it alive until the assignment.
template <class T>
void ComboBoxImpl<T>::SetDropList(List* list)
{
    if (m_dropList)
        this->Unsubscribe(&m_dropList->Sender());
    list->SetRows(m_rows.Get());
    list->SetColumns(m_columns.Get());
    this->Subscribe(&list->Sender());
    m_dropList = Spreadsheet::SharedPtr<List>(list);
    list->SetBorderStyle(1);
    list->SetBorderColor(0xF0F0F0);
}

// Null is accepted and leaves the combo without an edit part; Text is then empty. The hook runs
// only with a part in place, so overrides may use m_editPart unchecked.
template <class T>
void ComboBoxImpl<T>::SetEditPart(Control* control)
{
    if (m_editPart)
        this->Unsubscribe(&m_editPart->Sender());
    if (control)
        this->Subscribe(&control->Sender());
    m_editPart = Spreadsheet::SharedPtr<Control>(control);
    if (!m_editPart)
        return;
    m_editPart->SetBorderStyle(0);
    OnSetTextBox();
}

template <class T>
void ComboBoxImpl<T>::OnSetTextBox()
{
    // The same line width is taken off twice in LayoutEditPart, so the offset and the size must be
    // changed together.
    const int b = Spreadsheet::Defaults::LineWidth();
    m_editPart->SetPosition(b, -b);
    m_editPart->SetEnabled(this->Enabled());
    LayoutEditPart();
}

template <class T>
void ComboBoxImpl<T>::OnSizeChanged()
{
    T::OnSizeChanged();
    LayoutEditPart();
}

// For a control of 100 by 20 and a line width of 1, the part becomes 78 by 18. At 20 by 20 there
// is no room beside the button square, and the part keeps its former size.
template <class T>
void ComboBoxImpl<T>::LayoutEditPart()
{
    if (!m_editPart || this->Width() < 1 || this->Height() < 1)
        return;
    const int b = Spreadsheet::Defaults::LineWidth();
    const int width = this->Width();
    const int height = this->Height();
    // Leaves a square as wide as the control is high for the drop button.
    if (height + 2 * b < width && 2 * b < height)
        m_editPart->SetSize(width - height - 2 * b, height - 2 * b);
}

template <class T>
std::u16string ComboBoxImpl<T>::Text() const
{
    return ControlText(m_editPart.Get());
}

template <class T>
std::u16string ComboBoxImpl<T>::RowText(const ListItem& row) const
{
    return row.Value(m_columns ? m_columns->TextColumnIndex() : 0).ToString();
}

// The first match wins when several rows share a text. Selecting it lets OnEventFired fill in the
// edit part.
template <class T>
void ComboBoxImpl<T>::SelectByText(const std::u16string& text, bool matchCase)
{
    std::uint32_t found = ListItems::None;
    for (std::uint32_t i = 0; i < m_rows->Count(); ++i)
        if (matchCase ? RowText(*m_rows->Item(i)) == text : Utils::EqualsNoCase(RowText(*m_rows->Item(i)), text)) {
            found = i;
            break;
        }
    m_rows->SetListIndex(found);
    // Must follow SetListIndex: dropping a selection raises the index event, whose handler empties
    // the edit part and would wipe out a text written earlier.
    if (!m_rows->SelectedItem())
        SetControlText(m_editPart.Get(), text);
}

// The value comes from the bound column while RowText uses the text column, so Value and Text may
// differ for the same row.
template <class T>
_st_variant ComboBoxImpl<T>::Value() const
{
    if (const ListItem* row = m_rows->SelectedItem())
        return row->Value(Columns::ColumnIndex(m_columns ? m_columns->BoundColumn() : 1));
    return m_editPart ? m_editPart->Value() : _st_variant();
}

template <class T>
void ComboBoxImpl<T>::SetValue(const _st_variant& value)
{
    if (value == Value())
        return;
    if (m_dropList)
        m_dropList->SetValue(value);
    // Read after the list has taken the value, because both share these rows. Without a selected
    // row, the value itself is shown as text.
    const ListItem* row = m_rows->SelectedItem();
    SetControlText(m_editPart.Get(), row ? RowText(*row) : value.ToString());
    OnTextChanged();
}

template <class T>
void ComboBoxImpl<T>::OnEventFired(const EventService::CEvent& event)
{
    T::OnEventFired(event);
    // The list and the edit part are subscribed to as well; their other events get no handling
    // beyond the base call.
    if (event.GetId() != Spreadsheet::Vba::EventTypes::ListItems_ListIndexChanged)
        return;
    const ListItem* row = m_rows->SelectedItem();
    // The edit text is set before both hooks, so that they read the new text. Losing the selection
    // empties it.
    SetControlText(m_editPart.Get(), row ? RowText(*row) : std::u16string());
    OnTextChanged();
    OnSelectionChanged();
}

} // namespace Spreadsheet::Vba::Controls
