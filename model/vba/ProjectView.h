#pragma once
// The code view of a VBA module (kind 1011): which line is at the top, which
// column at the left, and the scroll ranges that follow the module's lines.

#include "model/vba/ScrollControls.h"
#include "model/vba/TreeEvents.h"

#include <cstdint>

namespace Spreadsheet::Vba {
class Module;
}

namespace Spreadsheet::Vba::Controls {

class ProjectView : public ControlWithScrollbars<Control> {
public:
    static constexpr std::int32_t KindCode = 1011;

    ProjectView();
    ProjectView(const ProjectView& other);
    ~ProjectView() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ProjectView>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override { return new ProjectView(*this); }
    void SetValue(const _st_variant& /*value*/) override {}
    _st_variant Value() const override { return _st_variant(); }

    virtual void SetTopLine(std::uint32_t line);
    virtual void SetFirstColumn(std::uint32_t column);
    virtual void OnScreenUpdatingChanged(bool /*on*/) {}
    virtual void OnHook() {}
    // Fires ProjectView_Notify.
    virtual void Notify();
    virtual void OnStateChanged() {}
    // Back to the first line and column, state 0.
    virtual void Reset();
    // Fires ProjectView_TopLineChanged.
    virtual void OnTopLineChanged();

    std::uint32_t State() const { return m_state; }
    void SetState(std::uint32_t state);
    std::uint32_t TopLine() const { return m_topLine; }
    std::uint32_t FirstColumn() const { return m_firstColumn; }
    Module* GetModule() const { return m_module.Get(); }
    // Shows the module (or none) and follows its lines.
    void SetModule(Module* module);

    void UpdateVerticalRange();
    void UpdateHorizontalRange();

    void OnHorizontalAttached() override;
    void OnVerticalAttached() override;
    void OnEventFired(const EventService::CEvent& event) override;

private:
    std::uint32_t m_state = 0;
    [[maybe_unused]] std::uint32_t m_unnamed = 0xFFFFFFFFu; // a copy starts with none again
    std::uint32_t m_firstColumn = 0;
    // Counted, so that a module deleted while shown never leaves the view
    // pointing at nothing.
    Spreadsheet::SharedPtr<Module> m_module;
    std::uint32_t m_fifth = 0;
    std::uint32_t m_topLine = 0;
};

} // namespace Spreadsheet::Vba::Controls
