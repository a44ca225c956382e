#pragma once
// The print preview window: a ribbon with one "Print" tab that the print
// bar fills, and the preview of the job below it. It is run for a print
// request that asks for the preview (the application's PrintOut); printing
// itself starts from the bar.

#include "tools/DialogWindow.h"

#include "print/PrintBar.h"
#include "ribbon/Frame.h"

#include "foundation/SharedPtr.h"

namespace Spreadsheet {
class Book;
namespace Print {
class Options;
namespace Source {
class Item;
}
} // namespace Print
namespace Vba::Controls {
class PrintPreview;
}
} // namespace Spreadsheet

namespace Tools {

class CPrintPreviewDlg : public Ribbon::CFrame<WinLib::CDynamicDlg> {
public:
    static constexpr std::uint32_t kBackground = 0xF0F0F0;
    static constexpr char16_t kCaption[] = u"Print Preview";

    // Keeps copies of the source and the options: the request's may live
    // on the caller's stack.
    CPrintPreviewDlg(const Spreadsheet::Print::Source::Item& source, const Spreadsheet::Print::Options& options);
    ~CPrintPreviewDlg() override;

    PrintLib::PrintBar::CSite& Bar() { return m_bar; }
    Spreadsheet::Vba::Controls::PrintPreview& PreviewModel() const { return *m_preview; }
    // The book the source prints from: a book source's book, else the book
    // of its first sheet; null without one.
    Spreadsheet::Book* SourceBook() const;

    // Over the main window's client area; the default size without one.
    CRect GetInitialRect() override;
    int OnInitDialog() override;
    // The bar lets go of the preview's view before it is gone.
    void OnControlRemoved(VirtualControls::CControl* control) override;

    void BuildRibbon(MultiPage& ribbon) override;
    void CollectControls(Ribbon::ContentList& list) override;
    // The preview takes the whole client area.
    void Layout(int width, int height) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Print::Source::Item> m_source;
    Spreadsheet::SharedPtr<Spreadsheet::Print::Options> m_printOptions;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::PrintPreview> m_preview;
    PrintLib::PrintBar::CSite m_bar;
};

} // namespace Tools
