/*
 * Shows a fixed-size box with an icon, four lines of text and an OK button. The constructor builds
 * the controls from the given texts and keeps them in shared pointers, and CollectModels hands
 * them out as raw pointers. Positions and sizes, the window's included, are written in dialog
 * units and pass through two conversion helpers. A click on OK comes back by the button's name and
 * ends the dialog with 1.
 */
#include "app/AboutDialog.h"

#include "app/StartUp.h"

#include "controls/DialogHelpers.h"
#include "foundation/CharCase.h"
#include "model/vba/Buttons.h"
#include "model/vba/OtherControls.h"
#include "platform/IconData.h"

namespace Quillan {

namespace {

// The box is laid out in dialog units of its 8-point font (a unit is a
// quarter of the average character's width and an eighth of its height);
// its controls take thousandths of an inch, y growing upward.
int AboutUnitsX(int units) { return units * 125 / 8; }
// The result is negative because y grows upward, so callers negate it again for a height: 10 units
// give -169, hence a height of 169. The division drops the fraction.
int AboutUnitsY(int units) { return -units * 1625 / 96; }

constexpr int kAboutWidth = 267;
constexpr int kAboutHeight = 106;

// The program's 32-pixel icon as PNG bytes.
std::vector<std::uint8_t> ProgramIconBytes()
{
    // The first entry matching both number and size wins; with no match the picture data is empty.
    for (std::size_t i = 0; i < Platform::icon_data::kIconCount; ++i) {
        const Platform::icon_data::IconBytes& icon = Platform::icon_data::kIcons[i];
        if (icon.resource == 128 && icon.size == 32)
            return {icon.data, icon.data + icon.length};
    }
    return {};
}

} // namespace

CAboutDlg::CAboutDlg(const AboutTexts& texts)
{
    // One top for each entry of m_lines; the loop indexes both, so they must grow together.
    const int tops[4] = {14, 28, 43, 58};
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i] = VirtualForm::CreateLabel(texts.lines[i], AboutUnitsX(45), AboutUnitsY(tops[i]), AboutUnitsX(215),
                                              -AboutUnitsY(10), 1);
    m_icon = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::Image>();
    m_icon->SetLeft(AboutUnitsX(14));
    m_icon->SetTop(AboutUnitsY(24));
    m_icon->SetWidth(AboutUnitsX(21));
    m_icon->SetHeight(-AboutUnitsY(20));
    m_icon->SetPictureData(ProgramIconBytes());
    // OnButtonClick compares against this name, so the two must change together.
    m_ok = VirtualForm::CreateButton(u"OK", u"btnOK", AboutUnitsX(109), AboutUnitsY(85), AboutUnitsX(50),
                                     -AboutUnitsY(14), true);
    VirtualForm::SetButtonStyle(*m_ok, 1);
    m_ok->SetTabIndex(0);
    m_ok->SetTabStop(true);
    ListenToButton(*m_ok);
    m_options.resizable = false;
    m_options.title = texts.caption;
}

CAboutDlg::~CAboutDlg() = default;

CRect CAboutDlg::GetInitialRect()
{
    // 267 by 106 units come to 4171 by 1794 thousandths of an inch.
    return WinLib::CentredInWorkArea(AboutUnitsX(kAboutWidth), -AboutUnitsY(kAboutHeight));
}

int CAboutDlg::OnInitDialog()
{
    WinLib::CDynamicDlg::OnInitDialog();
    if (DialogWindow())
        DialogWindow()->SetTitle(m_options.title);
    return 0;
}

void CAboutDlg::OnButtonClick(const std::u16string& name)
{
    if (Utils::EqualsNoCase(name, u"btnOK"))
        EndDialog(1);
}

void CAboutDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    // The dialog keeps ownership, so these pointers must not be used after it is gone.
    models.push_back(m_icon.Get());
    for (const auto& line : m_lines)
        models.push_back(line.Get());
    models.push_back(m_ok.Get());
}

} // namespace Quillan
