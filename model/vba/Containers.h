#pragma once
// The container kinds of user forms: the form surface (also each page of a
// multi-page), the frame and the multi-page.

#include "model/vba/ControlContainer.h"
#include "model/vba/ControlParts.h"

#include <optional>

namespace Spreadsheet::Vba::Controls {

// A form's surface, and each page of a multi-page (kind 7).
class UserForm : public ControlContainer, public ControlWithCaption {
public:
    UserForm();
    UserForm(const UserForm& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<UserForm>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    const std::u16string& AccelForm() const { return m_accelForm; }
    void SetAccelForm(const std::u16string& accelForm) { m_accelForm = accelForm; }

    // A page's transition, kept as stored: empty when the page's record
    // does not carry it.
    const std::optional<std::uint32_t>& TransitionEffect() const { return m_transitionEffect; }
    const std::optional<std::uint32_t>& TransitionPeriod() const { return m_transitionPeriod; }
    void SetTransitionEffect(std::optional<std::uint32_t> effect) { m_transitionEffect = effect; }
    void SetTransitionPeriod(std::optional<std::uint32_t> period) { m_transitionPeriod = period; }

    // A page's tab colours, 0x00BBGGRR; all ones for none (the tab keeps
    // the surface colour, the caption the window text colour).
    std::uint32_t TabColour() const { return m_tabColour; }
    void SetTabColour(std::uint32_t colour) { m_tabColour = colour; }
    std::uint32_t TabTextColour() const { return m_tabTextColour; }
    void SetTabTextColour(std::uint32_t colour) { m_tabTextColour = colour; }

protected:
    void OnCaptionChanged() override;

private:
    std::u16string m_accelForm;
    std::optional<std::uint32_t> m_transitionEffect;
    std::optional<std::uint32_t> m_transitionPeriod;
    std::uint32_t m_tabColour = 0xFFFFFFFFu;
    std::uint32_t m_tabTextColour = 0xFFFFFFFFu;
};

// A captioned group box (kind 14).
class Frame : public ControlContainer, public ControlWithAlignment, public ControlWithCaption {
public:
    Frame();
    Frame(const Frame& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Frame>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    virtual void Notify();

    // Where the caption sits: on the top border (a user form's frame), or
    // along the bottom edge (the program's ribbon and bar groups).
    static constexpr std::uint32_t CaptionOnTop = 1;
    static constexpr std::uint32_t CaptionAtBottom = 4;
    std::uint32_t CaptionPlacement() const { return m_captionPlacement; }
    void SetCaptionPlacement(std::uint32_t placement) { m_captionPlacement = placement; }

protected:
    void OnCaptionChanged() override;

private:
    std::uint32_t m_captionPlacement = CaptionOnTop;
};

// The tab data shared by the multi-page and the tab strip.
class TabStripData {
public:
    virtual ~TabStripData() = default;
    virtual void SetSelectedIndex(std::uint32_t /*index*/) {}
    virtual std::uint32_t SelectedIndex() const { return 0xFFFFFFFFu; }
};

// Pages (user forms) with tabs; one page is selected (kind 57).
class MultiPage : public ControlContainer, public TabStripData {
public:
    MultiPage();
    MultiPage(const MultiPage& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<MultiPage>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // The selected page's index as a number; a number selects that page.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    // Ignored for an index at or above the number of pages.
    void SetSelectedIndex(std::uint32_t index) override;
    std::uint32_t SelectedIndex() const override { return m_selectedIndex; }

    std::uint32_t FixedHeight() const { return m_fixedHeight; }
    std::uint32_t FixedWidth() const { return m_fixedWidth; }
    std::uint32_t TabOrientation() const { return m_tabOrientation; }
    std::uint32_t TabStyle() const { return m_tabStyle; }
    std::uint32_t TabStripID() const { return m_tabStripID; }
    void SetFixedHeight(std::uint32_t value) { m_fixedHeight = value; }
    void SetFixedWidth(std::uint32_t value) { m_fixedWidth = value; }
    void SetTabOrientation(std::uint32_t value) { m_tabOrientation = value; }
    void SetTabStyle(std::uint32_t value) { m_tabStyle = value; }
    void SetTabStripID(std::uint32_t value) { m_tabStripID = value; }
    // Pages take the multi-page's size less the margins.
    bool FitPages() const { return m_values[0] != 0; }
    void SetFitPages(bool fit) { m_values[0] = fit ? 1 : 0; }
    // A frame is drawn around the page area.
    bool ShowFrame() const { return m_values[1] != 0; }
    void SetShowFrame(bool frame) { m_values[1] = frame ? 1 : 0; }

    void OnControlAdded(Control* control) override;
    void OnControlRemoved(Control* control) override;
    void OnEventFired(const EventService::CEvent& event) override;

protected:
    virtual void OnSelectedIndexChanged() {}

private:
    void KeepUsablePageSelected();

    std::uint32_t m_fixedHeight = 0;
    std::uint32_t m_fixedWidth = 0;
    std::uint32_t m_tabOrientation = 0;
    std::uint32_t m_tabStyle = 0;
    std::uint32_t m_selectedIndex = 0xFFFFFFFFu;
    std::uint8_t m_values[2] = {1, 1}; // fit pages, frame
    std::uint32_t m_tabStripID = 0xFFFFFFFFu;
};

} // namespace Spreadsheet::Vba::Controls
