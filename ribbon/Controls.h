#pragma once
// The ribbon control classes: a form-control model with its ribbon part.
// CControl answers the part's identifier through Cast; CContainer sizes the
// controls inserted into it; the named classes add their kind's style at
// construction and their reactions to clicks, captions and children.

#include "ribbon/ControlImpl.h"
#include "ribbon/Layout.h"

#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaEvents.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Ribbon {

// Runs the procedure through the application's Run service, without
// arguments and without restoring screen updating; empty runs nothing.
void RunProcedure(const std::u16string& procedure);
// The group style of rows and columns.
void ApplyGroupStyle(Spreadsheet::Vba::Controls::Frame& group);

template <class T, class Part>
class CControl : public T, public Part {
public:
    using T::T;

    const void* Cast(std::uint32_t typeId) const override
    {
        if (const void* part = CastPart(typeId))
            return part;
        return T::Cast(typeId);
    }
    void* Cast(std::uint32_t typeId) override
    {
        if (const void* part = CastPart(typeId))
            return const_cast<void*>(part);
        return T::Cast(typeId);
    }

private:
    const void* CastPart(unsigned typeId) const
    {
        if (typeId == Ribbon::CControlImpl::TypeId())
            return static_cast<const Ribbon::CControlImpl*>(this);
        if constexpr (std::is_base_of_v<Ribbon::CButtonImpl, Part>)
            if (typeId == Ribbon::CButtonImpl::TypeId())
                return static_cast<const Ribbon::CButtonImpl*>(this);
        if constexpr (std::is_base_of_v<Ribbon::CComboBoxImpl, Part>)
            if (typeId == Ribbon::CComboBoxImpl::TypeId())
                return static_cast<const Ribbon::CComboBoxImpl*>(this);
        if constexpr (std::is_base_of_v<Ribbon::CGroupRowImpl, Part>)
            if (typeId == Ribbon::CGroupRowImpl::TypeId())
                return static_cast<const Ribbon::CGroupRowImpl*>(this);
        if constexpr (std::is_base_of_v<Ribbon::CSeparatorImpl, Part>)
            if (typeId == Ribbon::CSeparatorImpl::TypeId())
                return static_cast<const Ribbon::CSeparatorImpl*>(this);
        if constexpr (std::is_base_of_v<Ribbon::CTabImpl, Part>)
            if (typeId == Ribbon::CTabImpl::TypeId())
                return static_cast<const Ribbon::CTabImpl*>(this);
        return nullptr;
    }
};

template <class T, class Part>
class CContainer : public CControl<T, Part> {
public:
    using CControl<T, Part>::CControl;

    void OnControlAdded(Spreadsheet::Vba::Control* control) override
    {
        // The notice climbs the tree; only our own children are ours.
        if (control && control->Parent() == this) {
            SetupControlSize(*control);
            OnChildInserted(*control);
        }
        T::OnControlAdded(control);
    }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        if (event.GetId() != Spreadsheet::Vba::EventTypes::Control_SizeChanged)
            return;
        const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
        Spreadsheet::Vba::Control* child = base ? base->Sender() : nullptr;
        if (child && child != this && child->Parent() == this)
            OnChildResized(*child);
    }

protected:
    virtual void OnChildInserted(Spreadsheet::Vba::Control& /*child*/) {}
    virtual void OnChildResized(Spreadsheet::Vba::Control& /*child*/) {}
};

// An image button; T is ImageButton or DropImageButton.
template <class T, class Part = Ribbon::CButtonImpl>
class CButton : public CControl<T, Part> {
public:
    CButton()
    {
        this->SetBorderStyle(0);
        this->SetTabStop(true);
    }

    void OnClick() override
    {
        T::OnClick();
        RunProcedure(this->OnAction);
    }

protected:
    void OnCaptionUpdated() override { SetupControlSize(*this); }
    void OnImageChanged() override { SetupControlSize(*this); }
};

template <class T>
class CCommandButton : public CControl<T, Ribbon::CButtonImpl> {
public:
    CCommandButton() { this->SetTabStop(true); }

    void OnClick() override
    {
        T::OnClick();
        RunProcedure(this->OnAction);
    }
};

// The face clicks; the arrow asks the hosting window for the menu of the
// part's items.
template <class T>
class CDropButton : public CButton<T, Ribbon::CDropButtonImpl> {};

template <class T>
class CComboBox : public CControl<T, Ribbon::CComboBoxImpl> {
public:
    CComboBox()
    {
        this->SetDisplayStyle(7);
        this->SetTabStop(true);
    }

protected:
    void OnSelectionChanged() override
    {
        T::OnSelectionChanged();
        RunProcedure(this->OnAction);
    }
};

template <class T>
class CLabel : public CControl<T, Ribbon::CControlImpl> {
public:
    CLabel() { this->SetTabStop(false); }

protected:
    void OnCaptionChanged() override
    {
        T::OnCaptionChanged();
        SetupControlSize(*this);
    }
};

template <class T>
class CTextBox : public CControl<T, Ribbon::CControlImpl> {
public:
    CTextBox()
    {
        this->SetBorderStyle(1);
        this->SetTabStop(true);
    }
};

template <class T>
class CSeparator : public CControl<T, Ribbon::CSeparatorImpl> {
public:
    // Drawn in the bar's plain frame look, as the groups it divides.
    CSeparator()
    {
        this->SetBorderColor(0xDDDCDA);
        this->SetCaptionPlacement(T::CaptionAtBottom);
    }
};

// Rows and columns of a group share their reactions; Row picks the layout.
template <class T, class Part, bool Row>
class CGroup : public CContainer<T, Part> {
public:
    CGroup() { ApplyGroupStyle(*this); }

protected:
    void OnChildInserted(Spreadsheet::Vba::Control& child) override
    {
        const bool separator = IsSeparator(&child);
        if (separator)
            SizeSeparators(*this);
        Arrange();
        if (!separator)
            AutoSizeGroup(*this);
    }
    void OnChildResized(Spreadsheet::Vba::Control& child) override
    {
        if (IsSeparator(&child))
            return;
        Arrange();
        AutoSizeGroup(*this);
    }
    void OnCaptionChanged() override
    {
        T::OnCaptionChanged();
        AutoSizeGroup(*this);
        SizeSeparators(*this);
    }
    void OnSizeChanged() override
    {
        T::OnSizeChanged();
        SizeSeparators(*this);
    }

private:
    void Arrange()
    {
        if constexpr (Row)
            LayoutRow(*this);
        else
            LayoutColumn(*this);
    }
};

template <class T>
using CGroupRow = CGroup<T, Ribbon::CGroupRowImpl, true>;
template <class T>
using CGroupColumn = CGroup<T, Ribbon::CControlImpl, false>;

// A page of the ribbon: groups in a row, equally high, scrolled
// horizontally by the part's bar when they do not fit.
template <class T>
class CTab : public CContainer<T, Ribbon::CTabImpl> {
public:
    CTab()
    {
        this->Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>(this->ScrollBar()));
    }

    void OnEventFired(const EventService::CEvent& event) override
    {
        CContainer<T, Ribbon::CTabImpl>::OnEventFired(event);
        if (event.GetId() != Spreadsheet::Vba::EventTypes::Scrollbar_ValueChanged)
            return;
        const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
        if (base && base->Sender() == this->ScrollBar())
            ScrollTab(*this);
    }

protected:
    void OnChildInserted(Spreadsheet::Vba::Control& child) override
    {
        if (&child == this->ScrollBar())
            return;
        if (IsSeparator(&child))
            SizeSeparators(*this);
        Arrange();
    }
    void OnChildResized(Spreadsheet::Vba::Control& child) override
    {
        if (&child == this->ScrollBar() || IsSeparator(&child))
            return;
        Arrange();
    }
    void OnSizeChanged() override
    {
        T::OnSizeChanged();
        this->ScrollBar()->SetWidth(this->Width());
        UpdateTabScrolling(*this);
        SizeSeparators(*this);
    }

private:
    void Arrange()
    {
        LayoutRow(*this);
        EqualiseTabHeights(*this);
        UpdateTabScrolling(*this);
    }
};

} // namespace Ribbon
