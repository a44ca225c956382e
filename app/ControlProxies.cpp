/*
 * Builds the view that shows a control model. The model's type is tested against one known type
 * after another, and the first match is wrapped in a new view that is given the model itself. The
 * factory holds no state and keeps no record of the views it makes.
 */
#include "app/ControlProxies.h"

#include "charts/AreaView.h"
#include "controls/Buttons.h"
#include "controls/ChartsheetView.h"
#include "controls/DropButtons.h"
#include "controls/FrameView.h"
#include "controls/Labels.h"
#include "controls/Menu.h"
#include "controls/Multipage.h"
#include "controls/Scrollbar.h"
#include "controls/SheetTabs.h"
#include "controls/TextBox.h"
#include "controls/UserForm.h"
#include "print/PreviewControl.h"
#include "model/ChartArea.h"
#include "model/vba/BarControls.h"
#include "model/vba/Buttons.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/SheetViews.h"

namespace Quillan::ControlProxy {

// Since the first match wins, a model type that derives from another one tested here must be
// tested before it, or it would get the base type's view. The view is returned as a bare pointer
// from new and is not kept here, so its release is up to the calling side.
VirtualControls::CControl* CFactory::Control(const Spreadsheet::Vba::ControlData* constModel) const
{
    namespace M = Spreadsheet::Vba::Controls;
    namespace V = VirtualControls;
    // Views change what they show through their model.
    auto* model = const_cast<Spreadsheet::Vba::ControlData*>(constModel);
    if (!model)
        return nullptr;
    if (auto* area = Spreadsheet::Cast::To<Spreadsheet::Charts::Area>(model))
        return new ChartUI::CAreaImpl(area);
    if (auto* tabs = dynamic_cast<M::SheetTab*>(model))
        return new V::CSheetTab(tabs);
    // Scrollbar and Slider are separate model types that share one view class, hence the two
    // tests.
    if (auto* bar = dynamic_cast<M::Scrollbar*>(model))
        return new V::CScrollbarVba(bar);
    // A ribbon tab's horizontal bar.
    if (auto* slider = dynamic_cast<M::Slider*>(model))
        return new V::CScrollbarVba(slider);
    if (auto* preview = dynamic_cast<M::PrintPreview*>(model))
        return new PrintLib::CPreviewControl(preview);
    if (auto* chart = dynamic_cast<M::ChartsheetView*>(model))
        return new V::CChartsheetView(chart);
    // The menus of popup windows.
    if (auto* menu = Spreadsheet::Cast::To<M::Menu>(model))
        return new V::CMenu(menu);
    // The ribbon: its pages, groups and buttons.
    if (auto* pages = dynamic_cast<M::MultiPage*>(model))
        return new V::CMultipage(pages);
    if (auto* page = dynamic_cast<M::UserForm*>(model))
        return new V::CUserForm(page);
    if (auto* frame = dynamic_cast<M::Frame*>(model))
        return new V::CFrameView(frame);
    if (auto* drop = dynamic_cast<M::DropImageButton*>(model))
        return new V::CDropImageButton(drop);
    if (auto* image = dynamic_cast<M::ImageButton*>(model))
        return new V::CImageButton(image);
    if (auto* combo = dynamic_cast<M::ComboBox*>(model))
        return new V::CComboBox(combo);
    if (auto* button = dynamic_cast<M::Button*>(model))
        return new V::CCommandButton(button);
    if (auto* label = dynamic_cast<M::Label*>(model))
        return new V::CLabel(label);
    if (auto* text = dynamic_cast<M::TextBox*>(model))
        return new V::CTextBox(text);
    // Null is an ordinary answer for a model without a view here, the same as for a null model, so
    // callers must test for it.
    return nullptr;
}

} // namespace Quillan::ControlProxy
