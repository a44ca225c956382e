/*
 * Builds the ribbon and client areas, lays them out one above the other and turns a drop button's
 * items into a shown popup. The frame makes both areas once and asks for a new layout when its
 * window or its ribbon changes. A layout measures the pages first, sizes the ribbon from them and
 * gives the client area what is left. No state is kept here: the models, the site and the current
 * popup belong to the frame and come in as arguments.
 */
#include "ribbon/FrameParts.h"

#include "ribbon/ControlImpl.h"
#include "ribbon/Layout.h"

#include "controls/ControlVba.h"
#include "controls/FormImpl.h"
#include "controls/Multipage.h"
#include "foundation/Units.h"
#include "model/MenuControlParent.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/VbaFactory.h"

#include <algorithm>

namespace Ribbon {

namespace M = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

namespace {

constexpr std::int32_t kMultiPageKind = 57;
constexpr std::int32_t kFrameKind = 14;

template <class T>
SharedPtr<T> MakeControl(std::int32_t kind)
{
    // The application's factory makes its own layers; a factory that
    // answers with another class leaves us the plain model.
    auto made = SharedPtr<Spreadsheet::Vba::Control>::Adopt(Spreadsheet::Vba::Factory().CreateControl(kind));
    // The returned pointer takes a reference of its own, since made gives up its reference on
    // return.
    if (T* typed = Spreadsheet::Cast::To<T>(made.Get()))
        return SharedPtr<T>(typed);
    return SharedPtr<T>::Adopt(new T);
}

} // namespace

SharedPtr<M::MultiPage> MakeRibbonArea()
{
    auto ribbon = MakeControl<M::MultiPage>(kMultiPageKind);
    ribbon->SetName(u"frmRibbon");
    ribbon->SetFitPages(false);
    ribbon->SetShowFrame(false);
    ribbon->SetTabStop(true);
    ribbon->SetTabIndex(0);
    if (Spreadsheet::Vba::Font* font = ribbon->GetFont()) {
        font->SetName(u"Calibri");
        font->SetHeight(10);
        font->SetFlags(2);
    }
    ribbon->SetBackColor(0xFFFFFF);
    return ribbon;
}

SharedPtr<M::Frame> MakeClientArea()
{
    auto client = MakeControl<M::Frame>(kFrameKind);
    client->SetName(u"frmClientArea");
    client->SetBorderStyle(0);
    // The frame's own surface, not a user form's frame.
    client->SetCaptionPlacement(M::Frame::CaptionAtBottom);
    return client;
}

// While its scroll bar is hidden a tab is measured from its content. Once the bar shows, the tab's
// own height is used, because UpdateTabScrolling has set it to content plus bar. Pages of 900 and
// 1100 give 1100; no pages give 0.
int RibbonPagesHeight(M::MultiPage& ribbon)
{
    int height = 0;
    for (const auto& page : ribbon) {
        if (!page)
            continue;
        auto* container = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(page.Get());
        const CTabImpl* tab = PartOf<CTabImpl>(page.Get());
        if (tab && container && !tab->ScrollBar()->Visible())
            height = std::max(height, TabContentHeight(*container));
        else
            height = std::max(height, page->Height());
    }
    return height;
}

bool LayoutRibbonFrame(M::MultiPage& ribbon, M::Frame& client, int tabRowHeight, Platform::IntSize clientPixels,
                       int& clientWidth, int& clientHeight)
{
    // An empty window, such as a minimised one, keeps the previous layout, and both output sizes
    // stay unset.
    if (clientPixels.cx <= 0 || clientPixels.cy <= 0)
        return false;
    const int w = Utils::PixelsToHiEnglishX(clientPixels.cx);
    const int h = Utils::PixelsToHiEnglishY(clientPixels.cy);
    ribbon.SetPosition(0, 0);
    if (ribbon.Visible()) {
        // Sizing a tab may show or hide its scroll bar, which changes what
        // it needs: measured again then, so the bar is never cut off.
        int pagesHeight = RibbonPagesHeight(ribbon);
        // The second pass runs when sizing the tabs changed what they need. The limit of two keeps
        // a height that goes on changing from looping without end.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& page : ribbon)
                if (page && PartOf<CTabImpl>(page.Get()))
                    page->SetSize(w - 4 * page->Left(), pagesHeight);
            const int again = RibbonPagesHeight(ribbon);
            if (again == pagesHeight)
                break;
            pagesHeight = again;
        }
        ribbon.SetSize(w, pagesHeight + tabRowHeight + 40);
    } else {
        // A ribbon of no height lets the client area start at the top and take the whole window.
        ribbon.SetSize(0, 0);
    }
    // With y up, below means a smaller y: a ribbon at 0 and 1200 high puts the client area at
    // -1200, and a window 5000 high leaves it 3800.
    client.SetPosition(0, ribbon.Top() - ribbon.Height());
    client.SetSize(w, h - ribbon.Height());
    clientWidth = client.Width();
    clientHeight = client.Height();
    return true;
}

void SynchroniseClientArea(M::Frame& client, const ContentList& content)
{
    // Goes backwards, so that a removal does not shift the children still to be checked.
    for (unsigned i = client.Count(); i-- > 0;) {
        const SharedPtr<Spreadsheet::Vba::Control> child = client.Item(i);
        if (std::find(content.begin(), content.end(), child.Get()) == content.end())
            client.RemoveAt(i);
    }
    // Children that stay keep their places. The IndexOf test also keeps a control listed twice
    // from being inserted twice.
    for (Spreadsheet::Vba::Control* control : content)
        if (control && client.IndexOf(control) == Utils::Invalid<unsigned>)
            client.Insert(SharedPtr<Spreadsheet::Vba::Control>(control));
}

VirtualControls::CMultipage* FindRibbonView(VirtualForm::CFormImpl& engine, const M::MultiPage& ribbon)
{
    for (const auto& view : engine.Controls())
        if (view && VirtualControls::GetModel(view.Get()) == &ribbon)
            return Spreadsheet::Cast::To<VirtualControls::CMultipage>(view.Get());
    return nullptr;
}

Spreadsheet::Vba::Control* SelectedPage(M::MultiPage& ribbon)
{
    const std::uint32_t index = ribbon.SelectedIndex();
    // An index past the last page gives null. The pointer carries no reference; the ribbon keeps
    // the page alive.
    return index < ribbon.Count() ? ribbon.Item(index).Get() : nullptr;
}

void ShowDropMenu(VirtualForm::CFormImpl& engine, CDropButtonSite& site, SharedPtr<Spreadsheet::Menu::Popup>& popup,
                  M::DropImageButton& button, VirtualControls::CControl* view)
{
    // Replaced before the test, so an empty menu also drops the previous popup and leaves the
    // caller's pointer null.
    popup = BuildDropMenu(button);
    if (!popup)
        return;
    Platform::IntPoint screen{};
    if (view && engine.GetWindow()) {
        const CPoint at = VirtualControls::GetFormPosition(view);
        // The button's lower left corner: y grows upwards, so the height is subtracted.
        CPoint corner{at.x, at.y - view->GetHeight()};
        Utils::ToPixels(corner);
        screen = engine.GetWindow()->ClientToScreen({corner.x, corner.y});
    }
    // The site gets its button and popup before the menu opens, as it is the owner passed along.
    site.Serve(&button);
    site.SetPopup(popup);
    engine.ShowPopupMenu(popup.Get(), screen, &site);
}

} // namespace Ribbon
