#pragma once
// The application's workbook window: the model window with its VBA layer
// and a pointer to the frame that was made for it.

#include "vba/objects/Window.h"

namespace Quillan {

class CFrame;

class CWindow : public VBE::CWindow<Spreadsheet::Window> {
public:
    using VBE::CWindow<Spreadsheet::Window>::CWindow;

    // "ScrollWorkbookTabs" is answered and does nothing (the frame's tab row
    // scrolls itself); every other member is the VBA window's.
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override;

    CFrame* Frame() const { return m_frame; }
    void SetFrame(CFrame* frame) { m_frame = frame; }

private:
    CFrame* m_frame = nullptr; // not owned: frames live in CFrames
};

} // namespace Quillan
