#pragma once
// A worksheet's shapes shown through the program's view factory in a sheet
// view hosted by a form on a headless window: the mouse arrives as window
// events. The sheet view places shapes by their absolute anchors (the
// grid's own placement of shapes comes later).

#include "controls/FormImpl.h"
#include "platform/HeadlessWindow.h"
#include "proxies/ControlProxyFactory.h"
#include "shapes/fuzz/ShapeFuzzRun.h"

#include <deque>

namespace proxies_test {

class CSheetWindowFactory : public Quillan::ControlProxy::CFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* sheetView = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetView>(data))
            return new shape_fuzz::CPlacingSheetView(sheetView);
        return CFactory::Control(model);
    }
};

class CSheetForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

inline int Px(int n) { return Utils::PixelsToHiEnglishX(n); }

// Shows a sheet in a 320 by 240 pixel window.
class CSheetWindow {
public:
    CSheetWindow() : window(clock, {320, 240})
    {
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new CSheetWindowFactory));
        grid = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        grid->SetWidth(Px(320));
        grid->SetHeight(Px(240));
    }
    ~CSheetWindow()
    {
        form.Detach();
        grid->SetSheet(nullptr);
    }
    void Show(Spreadsheet::Datasheet& sheet)
    {
        grid->SetSheet(&sheet);
        form.roots.push_back(grid.Get());
        form.Attach(window);
        form.Start();
    }
    void Click(int x, int y)
    {
        window.LButtonDown({x, y});
        window.LButtonUp({x, y});
    }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window;
    CSheetForm form;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> grid;
};

} // namespace proxies_test
