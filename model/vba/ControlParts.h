#pragma once
// Reusable parts of several control kinds: a caption, a text alignment and
// the pushed and toggle states of a button.

#include "foundation/Cast.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Vba::Controls {

class ControlWithCaption {
public:
    virtual ~ControlWithCaption() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ControlWithCaption>(); }

    const std::u16string& Caption() const { return m_caption; }
    // Captions compare exactly: a change of letter case alone is a change.
    void SetCaption(const std::u16string& caption);

protected:
    virtual void OnCaptionChanged() {}

private:
    std::u16string m_caption;
};

class ControlWithAlignment {
public:
    explicit ControlWithAlignment(std::uint8_t textAlign = 1) : m_textAlign(textAlign) {}
    virtual ~ControlWithAlignment() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ControlWithAlignment>(); }

    std::uint8_t TextAlign() const { return m_textAlign; }
    void SetTextAlign(std::uint8_t textAlign);

protected:
    virtual void OnAlignmentChanged() {}

private:
    std::uint8_t m_textAlign;
};

class CButtonImpl {
public:
    virtual ~CButtonImpl() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CButtonImpl>(); }

    bool Pushed() const { return m_pushed; }
    bool Toggle() const { return m_toggle; }
    void SetPushed(bool pushed);
    void SetToggle(bool toggle);
    // The user clicked the control.
    virtual void OnClick() {}

protected:
    virtual void OnPushedChanged() {}
    virtual void OnToggleChanged() {}

private:
    std::uint8_t m_flag = 1; // carried and copied; nothing reads it
    bool m_pushed = false;
    bool m_toggle = false;
};

} // namespace Spreadsheet::Vba::Controls
