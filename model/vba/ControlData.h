#pragma once
// The common property block of every control, sheet shape and cell comment:
// position, size, colours, border, visibility, state, tab order and the cell
// binding texts, with a mask of the properties that were given explicitly.

#include "foundation/Event.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Spreadsheet::Menu {
class Control;
}

namespace Spreadsheet::Vba {

// Bits of the set mask: a clear bit tells views and savers to use the kind's
// default in place of the stored value.
enum SetMaskBit : std::uint32_t {
    SetMask_BackColor = 0x1,
    SetMask_BackStyle = 0x2,
    SetMask_BorderColor = 0x4,
    SetMask_BorderStyle = 0x8,
    SetMask_DisplayStyle = 0x10,
    SetMask_Enabled = 0x20,
    SetMask_ForeColor = 0x40,
    SetMask_Locked = 0x80,
    SetMask_SpecialEffect = 0x100,
    SetMask_Visible = 0x800,
};

class ControlData : public Spreadsheet::Object, public EventService::CReceiver {
public:
    ControlData();
    // Copies every property; the copy has a channel of its own and no
    // subscriptions.
    ControlData(const ControlData& other);
    ControlData& operator=(const ControlData&) = delete;
    ~ControlData() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ControlData>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;

    EventService::CSender& Sender() { return m_sender; }
    const EventService::CSender& Sender() const { return m_sender; }

    std::uint32_t BackColor() const { return m_backColor; }
    std::uint8_t BackStyle() const { return m_backStyle; }
    std::uint32_t BorderColor() const { return m_borderColor; }
    std::uint8_t BorderStyle() const { return m_borderStyle; }
    const std::u16string& TypeName() const { return m_typeName; }
    const std::u16string& ControlSource() const { return m_controlSource; }
    std::uint8_t DisplayStyle() const { return m_displayStyle; }
    bool Enabled() const { return m_enabled; }
    std::uint32_t ForeColor() const { return m_foreColor; }
    std::int32_t Height() const { return m_height; }
    std::int32_t Left() const { return m_left; }
    bool Locked() const { return m_locked; }
    std::uint32_t SetMask() const { return m_setMask; }
    const std::u16string& RowSource() const { return m_rowSource; }
    std::uint8_t SpecialEffect() const { return m_specialEffect; }
    std::uint32_t TabIndex() const { return m_tabIndex; }
    bool TabStop() const { return m_tabStop; }
    std::int32_t Top() const { return m_top; }
    const std::u16string& ControlTipText() const { return m_controlTipText; }
    bool Visible() const { return m_visible; }
    bool WantReturn() const { return m_wantReturn; }
    std::int32_t Width() const { return m_width; }
    bool WordWrap() const { return m_wordWrap; }

    // A colour is explicit once set, black included; its mask bit says so.
    void SetBackColor(std::uint32_t color);
    void SetBackStyle(std::uint8_t style);
    void SetBorderColor(std::uint32_t color);
    void SetBorderStyle(std::uint8_t style);
    void SetControlSource(const std::u16string& source);
    void SetDisplayStyle(std::uint8_t style);
    void SetEnabled(bool enabled);
    void SetForeColor(std::uint32_t color);
    void SetHeight(std::int32_t height);
    void SetLeft(std::int32_t left);
    void SetLocked(bool locked);
    void SetRowSource(const std::u16string& source);
    void SetSpecialEffect(std::uint8_t effect);
    void SetTabIndex(std::uint32_t index);
    void SetTabStop(bool tabStop);
    void SetTop(std::int32_t top);
    void SetWidth(std::int32_t width);
    void SetWordWrap(bool wordWrap);
    void SetTypeName(const std::u16string& name);
    void SetControlTipText(const std::u16string& text);
    virtual void SetVisible(bool visible);
    virtual void SetPosition(std::int32_t left, std::int32_t top);
    virtual void SetSize(std::int32_t width, std::int32_t height);

    // Plain stores for the loaders, which carry these as read.
    void LoadSetMask(std::uint32_t mask) { m_setMask = mask; }
    void LoadWantReturn(bool wantReturn) { m_wantReturn = wantReturn; }

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    virtual void OnBackStyleChanged() {}
    virtual void OnBackColorChanged() {}
    virtual void OnBorderStyleChanged() {}
    virtual void OnDisplayStyleChanged() {}
    virtual void OnEnabledChanged();
    virtual void OnForeColorChanged() {}
    virtual void OnVisibleChanged();
    virtual void OnControlSourceChanged() {}
    virtual void OnRowSourceChanged() {}
    virtual void OnPositionChanged() {}
    virtual void OnSizeChanged() {}
    virtual void OnMenuControlUpdate(Spreadsheet::Menu::Control* /*control*/) {}

    void MarkModified() { SetModified(true); }

private:
    // Stores a colour and its mask bit; false when both were already so.
    bool StoreColor(std::uint32_t& field, std::uint32_t color, std::uint32_t bit);

    EventService::CSender m_sender;
    std::uint32_t m_backColor = 0;
    std::uint8_t m_backStyle = 1;
    std::uint32_t m_borderColor = 0;
    std::uint8_t m_borderStyle = 0;
    std::u16string m_typeName;
    std::u16string m_controlSource;
    std::uint8_t m_displayStyle = 0;
    bool m_enabled = true;
    std::uint32_t m_foreColor = 0;
    std::int32_t m_height = 0;
    std::int32_t m_left = 0;
    bool m_locked = false;
    std::uint32_t m_setMask = 0;
    std::u16string m_rowSource;
    std::uint8_t m_specialEffect = 0;
    std::uint32_t m_tabIndex = 0xFFFFFFFFu;
    bool m_tabStop = false;
    std::int32_t m_top = 0;
    std::u16string m_controlTipText;
    bool m_visible = true;
    bool m_wantReturn = false;
    std::int32_t m_width = 0;
    bool m_wordWrap = false;
};

} // namespace Spreadsheet::Vba
