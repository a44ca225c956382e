/*
 * Puts the find site's controls into a modeless window and turns button clicks into the site's
 * commands. CFindDlg offers the site's frame as its only model, lays the site out on each size
 * notice and picks the command by button name. CFindAndReplace owns both objects, makes them on
 * the first request and makes the window again when it has gone.
 */
#include "tools/FindDialog.h"

#include "controls/ControlVba.h"
#include "foundation/CharCase.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"

namespace Tools {

CFindDlg::CFindDlg(FindAndReplace::CSite& site) : m_site(site)
{
    m_options.title = u"Find and Replace";
    // No minimise or maximise: the window keeps its size.
    m_options.resizable = false;
    // The site owns these buttons, but their clicks are handled in this dialog's OnButtonClick.
    for (Spreadsheet::Vba::Controls::Button* button :
         {&site.CloseButton(), &site.FindButton(), &site.ReplaceButton(), &site.ReplaceAllButton()})
        ListenToButton(*button);
}

CRect CFindDlg::GetInitialRect() { return WinLib::CentredInWorkArea(6500, 2000); }

int CFindDlg::OnInitDialog()
{
    CDynamicDlg::OnInitDialog();
    if (DialogWindow())
        DialogWindow()->SetTitle(m_options.title);
    return 0;
}

void CFindDlg::OnSized(Platform::IntSize clientSize, int showState)
{
    const int width = Utils::PixelsToHiEnglishX(clientSize.cx);
    const int height = Utils::PixelsToHiEnglishY(clientSize.cy);
    m_site.Root().SetLeft(0);
    m_site.Root().SetTop(0);
    // The models get their new places before the base class handles the size change.
    m_site.Layout(width, height);
    CDynamicDlg::OnSized(clientSize, showState);
}

void CFindDlg::OnButtonClick(const std::u16string& name)
{
    if (Utils::EqualsNoCase(name, u"Btn.Close")) {
        if (DialogWindow() && DialogWindow()->HasHandle())
            DialogWindow()->PostClose();
    } else if (Utils::EqualsNoCase(name, u"Btn.Find")) {
        m_site.FindNext();
    } else if (Utils::EqualsNoCase(name, u"Btn.Replace")) {
        m_site.Replace();
    } else if (Utils::EqualsNoCase(name, u"Btn.Replace.All")) {
        m_site.ReplaceAll();
    }
}

void CFindDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    models.push_back(&m_site.Root());
}

void CFindDlg::FocusFindBox()
{
    // The site knows only models, so the control to focus is found by comparing each control's
    // model with the find box; without a match the focus stays put.
    for (VirtualControls::CControl* control : TabOrder())
        if (VirtualControls::GetModel(control) == &m_site.FindBox()) {
            SetFocus(control);
            return;
        }
}

namespace Impl {

CFindAndReplace::CFindAndReplace() = default;

CFindAndReplace::~CFindAndReplace()
{
    // The dialog's controls are the site's: the window goes first.
    m_dialog.reset();
    m_site.reset();
}

void CFindAndReplace::ShowFindReplace(bool replacePage)
{
    if (!m_site) {
        m_site = std::make_unique<FindAndReplace::CSite>();
        m_dialog = std::make_unique<CFindDlg>(*m_site);
        // The window is checked at each call because it may have closed since. Capturing this is
        // sound because the site holding the callback is owned by this object.
        m_site->bringToFront = [this] {
            if (m_dialog && m_dialog->DialogWindow() && m_dialog->DialogWindow()->HasHandle())
                m_dialog->DialogWindow()->Show();
        };
    }
    m_site->SelectPage(replacePage);
    // A closed window leaves the site and the dialog object in place, so a new window shows the
    // same models. If Create fails, both are kept for the next request.
    if (!m_dialog->DialogWindow() || !m_dialog->DialogWindow()->HasHandle()) {
        if (!m_dialog->Create(WinLib::MainWindow()))
            return;
    } else {
        m_dialog->DialogWindow()->Show();
    }
    m_dialog->FocusFindBox();
}

} // namespace Impl

} // namespace Tools
