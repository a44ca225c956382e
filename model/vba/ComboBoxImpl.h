#pragma once
// The combo-box behaviour: a drop-down list sharing the control's rows and
// columns, and an edit part (a text box, or a label for a drop-down list
// only) that holds the control's text.

#include "model/vba/Buttons.h"
#include "model/vba/ListModel.h"

#include <string>
#include <type_traits>

namespace Spreadsheet::Shapes {
class Shape;
}

namespace Spreadsheet::Vba::Controls {

class List;

class IComboBoxImpl {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<IComboBoxImpl>(); }

    virtual List* DropList() const = 0;
    virtual const Control* EditPart() const = 0;
    virtual Control* EditPart() = 0;
    // A flag the views give a meaning; the model stores and copies it.
    virtual void SetFlag(std::uint8_t flag) = 0;
    virtual std::uint8_t Flag() const = 0;

protected:
    ~IComboBoxImpl() = default;
};

// T is Control, Button or the sheet's Shape (which is not copied).
template <class T>
class ComboBoxImpl : public T, public IComboBoxImpl {
public:
    // New rows and columns, a drop-down list and a text-box edit part from
    // the factory.
    explicit ComboBoxImpl(std::int32_t kind);
    // Copies the rows and columns and clones the list and the edit part.
    ComboBoxImpl(const ComboBoxImpl& other)
        requires(!std::is_same_v<T, Spreadsheet::Shapes::Shape>);
    ~ComboBoxImpl() override;

    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;

    List* DropList() const override { return m_dropList.Get(); }
    const Control* EditPart() const override { return m_editPart.Get(); }
    Control* EditPart() override { return m_editPart.Get(); }
    void SetFlag(std::uint8_t flag) override;
    std::uint8_t Flag() const override { return m_flag; }

    ListItems* Rows() const { return m_rows.Get(); }
    Columns* GetColumns() const { return m_columns.Get(); }
    // Null is ignored.
    void SetRows(ListItems* rows);
    void SetColumns(Columns* columns);
    void SetDropList(List* list);
    void SetEditPart(Control* control);

    // The text of the edit part.
    std::u16string Text() const;
    // Selects the first row whose text equals the text, ignoring letter
    // case unless matchCase; with no match, selects none and puts the text
    // in the edit part.
    void SelectByText(const std::u16string& text, bool matchCase = false);

    // The selected row's bound-column value; with nothing selected, the edit
    // part's value.
    _st_variant Value() const override;
    void SetValue(const _st_variant& value) override;

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    virtual void OnSetTextBox();
    virtual void OnTextChanged() { this->OnValueChanged(); }
    // The selected row changed (after the edit text followed it).
    virtual void OnSelectionChanged() {}
    virtual void OnFlagChanged() {}
    void OnSizeChanged() override;
    void LayoutEditPart();

private:
    void Install(const ComboBoxImpl* source);
    std::u16string RowText(const ListItem& row) const;

    std::uint8_t m_flag = 0;
    Spreadsheet::SharedPtr<ListItems> m_rows;
    Spreadsheet::SharedPtr<Columns> m_columns;
    Spreadsheet::SharedPtr<List> m_dropList;
    Spreadsheet::SharedPtr<Control> m_editPart;
};

extern template class ComboBoxImpl<Control>;
extern template class ComboBoxImpl<Button>;

} // namespace Spreadsheet::Vba::Controls
