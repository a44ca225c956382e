#pragma once
// The About box: the program's icon beside four lines about the active
// book's product (name and version, description, copyright, company) and
// OK; the caption names the product.

#include "tools/DialogWindow.h"

#include "foundation/SharedPtr.h"

#include <array>
#include <string>

namespace Spreadsheet::Vba::Controls {
class Button;
class Image;
class Label;
} // namespace Spreadsheet::Vba::Controls

namespace Quillan {

struct AboutTexts;

class CAboutDlg : public WinLib::CDynamicDlg {
public:
    explicit CAboutDlg(const AboutTexts& texts);
    ~CAboutDlg() override;

    const Spreadsheet::Vba::Controls::Label& Line(std::size_t index) const { return *m_lines.at(index); }
    const Spreadsheet::Vba::Controls::Image& Icon() const { return *m_icon; }
    Spreadsheet::Vba::Controls::Button& OkButton() const { return *m_ok; }

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnButtonClick(const std::u16string& name) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

private:
    std::array<Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Label>, 4> m_lines;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Image> m_icon;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_ok;
};

} // namespace Quillan
