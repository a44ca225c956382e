/*
 * Gives the ribbon control templates their two shared helpers: starting a named procedure and
 * applying one common look to group frames.
 */
#include "ribbon/Controls.h"

#include "model/Application.h"

namespace Ribbon {

void RunProcedure(const std::u16string& procedure)
{
    if (!procedure.empty())
        Spreadsheet::Application::Instance().Run(procedure, {}, false);
}

void ApplyGroupStyle(Spreadsheet::Vba::Controls::Frame& group)
{
    group.SetBorderStyle(0);
    group.SetTextAlign(2);
    // A frame that returns no font still gets the remaining settings.
    if (Spreadsheet::Vba::Font* font = group.GetFont()) {
        font->SetHeight(7);
        font->SetFlags(2);
    }
    group.SetForeColor(0x666666);
    group.SetCaptionPlacement(Spreadsheet::Vba::Controls::Frame::CaptionAtBottom);
}

} // namespace Ribbon
