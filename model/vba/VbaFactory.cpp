/*
 * Makes the model's objects through one replaceable factory. Factory() hands out the installed
 * factory or, when there is none, a plain one whose methods build the model classes directly.
 * CreatePlainControl maps the numeric kind codes to classes and can also be called without any
 * factory.
 */
#include "model/vba/VbaFactory.h"

#include "model/vba/BarControls.h"
#include "model/vba/Buttons.h"
#include "model/vba/CodeLine.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/SheetViews.h"
#include "model/vba/TabStrip.h"
#include "model/vba/Tree.h"

namespace Spreadsheet::Vba {

namespace {

// Built on the first call, so the order in which source files initialise their globals does not
// matter.
ObjectFactory& PlainFactory()
{
    static ObjectFactory factory;
    return factory;
}

// Not owned; null means that the plain factory answers.
ObjectFactory* g_installed = nullptr;

} // namespace

CodeLine* ObjectFactory::CreateCodeLine()
{
    return new CodeLine;
}

// An overriding factory can call CreatePlainControl itself for the kinds it does not replace.
Control* ObjectFactory::CreateControl(std::int32_t kind)
{
    return CreatePlainControl(kind);
}

Control* CreatePlainControl(std::int32_t kind)
{
    using namespace Controls;
    // Each code must stay matched to its class: 1006, for one, is also Tree::KindCode.
    switch (kind) {
    case 7: return new UserForm;
    case 12: return new Image;
    case 14: return new Frame;
    case 16: return new SpinButton;
    case 17: return new Button;
    case 18: return new TabStrip;
    case 21: return new Label;
    case 23: return new TextBox;
    case 24: return new List;
    case 25: return new ComboBox;
    case 26: return new Checkbox;
    case 27: return new OptionButton;
    case 28: return new ToggleButton;
    case 47: return new Scrollbar;
    case 57: return new MultiPage;
    case 1001: return new ChartsheetView;
    case 1002: return new DatasheetView;
    case 1003: return new SheetTab;
    case 1004: return new VbProjectTab;
    case 1005: return new Splitter;
    case 1006: return new Tree;
    case 1007: return new Header;
    case 1008: return new ControlBar;
    case 1009: return new ImageButton;
    case 1010: return new Hyperlink;
    case 1015: return new DropButton;
    case 1016: return new DropImageButton;
    case 1017: return new FormulaEditor;
    case 1018: return new Menu;
    case 1019: return new ColorPicker;
    case 1020: return new PrintPreview;
    case 1021: return new RichTextLabel;
    case 1022: return new Slider;
    case 0x8000: return new ActiveX;
    default: return nullptr;
    }
}

ObjectFactory& Factory()
{
    return g_installed ? *g_installed : PlainFactory();
}

// The factory installed before is neither deleted nor remembered.
void InstallFactory(ObjectFactory* factory)
{
    g_installed = factory;
}

} // namespace Spreadsheet::Vba
