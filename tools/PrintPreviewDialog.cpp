/*
 * Shows a print job in a dialog: the preview fills the client area, and a ribbon tab above it
 * holds the print bar. The constructor copies the job's source and options and makes the preview's
 * model; OnInitDialog later finds the view that belongs to that model and joins view, book, source
 * and options. The bar keeps links to the view and the book, so OnControlRemoved and the
 * destructor cut them.
 */
#include "tools/PrintPreviewDialog.h"

#include "tools/PrintPreviewSheets.h"

#include "controls/ControlVba.h"
#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Factory.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheet.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "platform/SystemColors.h"
#include "print/PreviewControl.h"
#include "ribbon/Factory.h"

#include <algorithm>

namespace Tools {

namespace print_preview_dlg_detail {

namespace PrintSource = Spreadsheet::Print::Source;

// A counted copy of a source of any kind.
Spreadsheet::SharedPtr<PrintSource::Item> CopySource(const PrintSource::Item& source)
{
    // The visitor picks the copy by the source's real kind. Only the source object is new: it
    // points to the same book or sheets as the original. The copy stays null if no Visit runs.
    class CCopier : public Spreadsheet::Visitors::Print::Source {
    public:
        void Visit(const PrintSource::Book& book) override { copy = Spreadsheet::MakeShared<PrintSource::Book>(book.book); }
        void Visit(const PrintSource::Sheet& sheet) override
        {
            copy = Spreadsheet::MakeShared<PrintSource::Sheet>(sheet.sheet);
        }
        void Visit(const PrintSource::Sheets& sheets) override
        {
            auto chosen = Spreadsheet::MakeShared<PrintSource::Sheets>();
            chosen->sheets = sheets.sheets;
            copy = chosen;
        }
        Spreadsheet::SharedPtr<PrintSource::Item> copy;
    } copier;
    source.Accept(copier);
    return copier.copy;
}

Spreadsheet::Book* BookOf(const PrintSource::Item* source)
{
    // Only the first sheet of a list is asked for its book. A null source, a null sheet, an empty
    // list and a null first entry all give null.
    class CBookOf : public Spreadsheet::Visitors::Print::Source {
    public:
        void Visit(const PrintSource::Book& book) override { found = book.book; }
        void Visit(const PrintSource::Sheet& sheet) override { found = sheet.sheet ? sheet.sheet->GetBook() : nullptr; }
        void Visit(const PrintSource::Sheets& sheets) override
        {
            found = !sheets.sheets.empty() && sheets.sheets.front() ? sheets.sheets.front()->GetBook() : nullptr;
        }
        Spreadsheet::Book* found = nullptr;
    } finder;
    if (source)
        source->Accept(finder);
    return finder.found;
}

} // namespace print_preview_dlg_detail

CPrintPreviewDlg::CPrintPreviewDlg(const Spreadsheet::Print::Source::Item& source,
                                   const Spreadsheet::Print::Options& options)
    : m_source(print_preview_dlg_detail::CopySource(source)),
      m_printOptions(Spreadsheet::MakeShared<Spreadsheet::Print::Options>(options))
{
    SetBackgroundColor(kBackground);
    m_options.title = kCaption;
    m_options.resizable = true;
    Spreadsheet::Vba::Control* made = Spreadsheet::Application::Instance().GetFactory().CreateControl(1020);
    auto control = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(made);
    // The cast gives null for a control of another kind; the assertion then reports it before
    // SetName uses the pointer.
    m_preview = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::PrintPreview>(
        Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::PrintPreview>(control.Get()));
    Utils::Assert(m_preview.Get() != nullptr, u"CPrintPreviewDlg: No print preview model");
    m_preview->SetName(u"PrintPreview");
    m_bar.runSelectSheets = RunSelectSheets;
}

CPrintPreviewDlg::~CPrintPreviewDlg()
{
    // Detaching in the destructor body keeps m_bar alive for any OnControlRemoved call made
    // meanwhile, and such a call still reaches this class's override.
    if (GetWindow())
        Detach();
    m_bar.SetBook(nullptr);
}

Spreadsheet::Book* CPrintPreviewDlg::SourceBook() const { return print_preview_dlg_detail::BookOf(m_source.Get()); }

CRect CPrintPreviewDlg::GetInitialRect()
{
    if (const Platform::Window* main = WinLib::MainWindow()) {
        // With the client corner at screen point (100, 80) and a size of 1200 by 700, the pixel
        // rectangle is (100, 80, 1300, 780). An empty client area falls through to the default
        // rectangle.
        const Platform::IntPoint corner = main->ClientToScreen({0, 0});
        const Platform::IntSize size = main->ClientSize();
        if (size.cx > 0 && size.cy > 0)
            return WinLib::PixelsToUnits({corner.x, corner.y, corner.x + size.cx, corner.y + size.cy});
    }
    return WinLib::CDynamicDlg::GetInitialRect();
}

int CPrintPreviewDlg::OnInitDialog()
{
    const int result = WinLib::CDynamicDlg::OnInitDialog();
    PrintLib::CPreviewControl* view = nullptr;
    // The model and its view are separate objects, so each container is asked for the child that
    // shows m_preview. Without a match the view stays null and the bar gets no preview.
    for (const auto& control : Controls()) {
        auto* container = dynamic_cast<VirtualControls::CControlVba*>(control.Get());
        if (VirtualControls::CControl* inner = container ? container->FindChild(m_preview.Get(), true) : nullptr)
            view = dynamic_cast<PrintLib::CPreviewControl*>(inner);
    }
    m_bar.SetPreview(view);
    m_bar.SetBook(SourceBook());
    // Source and options are handed over as plain pointers to the copies that this dialog's
    // members hold.
    m_preview->SetSource(m_source.Get());
    m_preview->SetBackColor(Platform::GetSystemColor(Platform::kColorButtonFace));
    m_preview->SetOptions(m_printOptions.Get());
    LayoutRibbon();
    return result;
}

void CPrintPreviewDlg::OnControlRemoved(VirtualControls::CControl* control)
{
    // The bar's link is cut before the base class handles the removal.
    if (control && control == m_bar.Preview())
        m_bar.SetPreview(nullptr);
    CFrame::OnControlRemoved(control);
}

void CPrintPreviewDlg::BuildRibbon(MultiPage& ribbon)
{
    ::Ribbon::CFactory& factory = ::Ribbon::CFactory::Instance();
    auto tab = factory.CreateTab();
    tab->SetCaption(u"Print");
    tab->SetName(u"Tab.Print");
    tab->SetTag(u"Tab.Print");
    auto group = factory.CreateGroupRow();
    tab->Insert(group);
    // The bar fills a group that already sits in the tab, and the tab joins the ribbon once it is
    // complete.
    m_bar.Setup(*group);
    ribbon.Insert(tab);
    ribbon.SetVisible(true);
}

void CPrintPreviewDlg::CollectControls(Ribbon::ContentList& list) { list.push_back(m_preview.Get()); }

void CPrintPreviewDlg::Layout(int width, int height)
{
    m_preview->SetPosition(0, 0);
    // A negative size is cut to 0.
    m_preview->SetSize(std::max(width, 0), std::max(height, 0));
}

} // namespace Tools
