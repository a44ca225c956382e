#pragma once
// The "Find and Replace" tool window: a modeless dialog whose one control is
// the site's frame. CFindAndReplace makes the site and the dialog on first
// use and shows the dialog on the page asked for.

#include "tools/DialogWindow.h"
#include "tools/FindAndReplace.h"

#include <memory>

namespace Tools {

class CFindDlg : public WinLib::CDynamicDlg {
public:
    explicit CFindDlg(FindAndReplace::CSite& site);

    // The keyboard focus into the find box.
    void FocusFindBox();

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnSized(Platform::IntSize clientSize, int showState) override;
    void OnButtonClick(const std::u16string& name) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

private:
    FindAndReplace::CSite& m_site;
};

namespace Impl {

class CFindAndReplace {
public:
    CFindAndReplace();
    ~CFindAndReplace();

    // Shows the dialog (making its window when it has none) in front, on
    // the Find page or the Replace page, with the focus in the find box.
    void ShowFindReplace(bool replacePage);

    // Null until first shown.
    CFindDlg* Dialog() const { return m_dialog.get(); }
    FindAndReplace::CSite* Site() const { return m_site.get(); }

private:
    std::unique_ptr<FindAndReplace::CSite> m_site;
    std::unique_ptr<CFindDlg> m_dialog;
};

} // namespace Impl

} // namespace Tools
