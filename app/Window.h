#pragma once
// The application's workbook window: the model window with a pointer to the
// frame that was made for it.

#include "model/Window.h"

namespace Quillan {

class CFrame;

class CWindow : public Spreadsheet::Window {
public:
    using Spreadsheet::Window::Window;

    CFrame* Frame() const { return m_frame; }
    void SetFrame(CFrame* frame) { m_frame = frame; }

private:
    CFrame* m_frame = nullptr; // not owned: frames live in CFrames
};

} // namespace Quillan
