#pragma once
// What controls that open a drop-down window share: the flag the window
// sets while it is open, what the window asks of its owner (size and
// placement), the request to open or close it, the height of a drop list,
// and the drop-button square at the control's right end.

#include "controls/ControlVba.h"
#include "controls/Form.h"
#include "foundation/Cast.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/ControlData.h"

#include <cstdint>

namespace VirtualControls {

// Set and cleared by the drop-down window, which then notifies.
class CControlWithDropState {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CControlWithDropState>(); }
    virtual ~CControlWithDropState() = default;
    virtual void OnDropStateChanged() = 0;

    bool IsDropped() const { return m_dropped; }
    void SetDropped(bool dropped) { m_dropped = dropped; }

private:
    bool m_dropped = false;
};

class IDropWindowOwner {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<IDropWindowOwner>(); }
    virtual ~IDropWindowOwner() = default;
    // A width of 0 or less lets the window keep its own.
    virtual CSize GetDropWindowSize() = 0;
    // 0 or 1 below with left edges aligned, 2 below with right edges
    // aligned, 3 to the right with top edges aligned.
    virtual int GetDropWindowPlacement() = 0;
};

namespace drop_detail {

inline constexpr std::uint8_t kDropDownList = 7;

// The height of "AA" in the interface font, measured on the screen.
int InterfaceLineHeight();
// n rows of the interface font and a frame, or 2000 (two inches) for an
// empty list or one that would reach 4000.
int DropListHeight(std::uint32_t rows);
// The square as high as the control at the right end of the rectangle,
// shrunk by two line widths.
CRect DropButtonRect(const CRect& client);
bool InRect(const CRect& r, CPoint p);
std::uint32_t RowCount(Spreadsheet::Vba::Controls::IComboBoxImpl* combo);

} // namespace drop_detail

template <class T>
class CDropControlImpl : public T, public IDropWindowOwner, public CControlWithDropState {
public:
    template <class M>
    explicit CDropControlImpl(M* model)
        : T(model), m_combo(Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::IComboBoxImpl>(
                        static_cast<Spreadsheet::Vba::ControlData*>(model)))
    {
    }

    // Asks the host to open (or close) the control's drop window.
    virtual void DropDown(bool open)
    {
        this->Sender().FireEvent(Events::Control::CDropDown(Events::Control::DropDownId, this, open));
    }
    virtual int GetDropListHeight() { return drop_detail::DropListHeight(drop_detail::RowCount(m_combo)); }

    const void* Cast(unsigned typeId) const override
    {
        if (typeId == CControlWithDropState::TypeId())
            return static_cast<const CControlWithDropState*>(this);
        if (typeId == IDropWindowOwner::TypeId())
            return static_cast<const IDropWindowOwner*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return const_cast<void*>(static_cast<const CDropControlImpl*>(this)->Cast(typeId));
    }

    CSize GetDropWindowSize() override
    {
        if (!this->Model())
            return {0, 0};
        return {this->Model()->Width(), 2000};
    }
    int GetDropWindowPlacement() override { return 0; }
    void OnDropStateChanged() override { this->Invalidate(); }

protected:
    Spreadsheet::Vba::Controls::IComboBoxImpl* ComboPart() const { return m_combo; }

private:
    Spreadsheet::Vba::Controls::IComboBoxImpl* m_combo;
};

template <class T>
class CControlWithDropButton : public CDropControlImpl<T> {
public:
    using CDropControlImpl<T>::CDropControlImpl;

    CRect GetDropButtonRect() { return drop_detail::DropButtonRect(this->GetClientRect()); }
    bool IsDropButtonHot() const { return m_dropButtonHot; }

    void Invalidate() override
    {
        if (!this->IsHovered())
            m_dropButtonHot = false;
        CDropControlImpl<T>::Invalidate();
    }

    void OnMouseMove(CPoint point) override
    {
        CDropControlImpl<T>::OnMouseMove(point);
        const bool hot = drop_detail::InRect(GetDropButtonRect(), point);
        if (hot != m_dropButtonHot) {
            m_dropButtonHot = hot;
            this->Invalidate();
        }
    }

    void OnLButtonDown(CPoint point) override
    {
        this->RequestFocus();
        Spreadsheet::Vba::ControlData* model = this->Model();
        if ((model && model->DisplayStyle() == drop_detail::kDropDownList) ||
            drop_detail::InRect(GetDropButtonRect(), point)) {
            this->DropDown(!this->IsDropped());
            return;
        }
        CDropControlImpl<T>::OnLButtonDown(point);
    }

private:
    bool m_dropButtonHot = false;
};

} // namespace VirtualControls
