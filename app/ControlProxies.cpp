#include "app/ControlProxies.h"

#include "charts/AreaView.h"
#include "controls/Buttons.h"
#include "controls/ChartsheetView.h"
#include "controls/Labels.h"
#include "controls/Scrollbar.h"
#include "controls/SheetTabs.h"
#include "controls/TextBox.h"
#include "model/ChartArea.h"
#include "model/vba/Buttons.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/SheetViews.h"

namespace Quillan::ControlProxy {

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
    if (auto* bar = dynamic_cast<M::Scrollbar*>(model))
        return new V::CScrollbarVba(bar);
    if (auto* chart = dynamic_cast<M::ChartsheetView*>(model))
        return new V::CChartsheetView(chart);
    if (auto* button = dynamic_cast<M::Button*>(model))
        return new V::CCommandButton(button);
    if (auto* label = dynamic_cast<M::Label*>(model))
        return new V::CLabel(label);
    if (auto* text = dynamic_cast<M::TextBox*>(model))
        return new V::CTextBox(text);
    return nullptr;
}

} // namespace Quillan::ControlProxy
