/*
 * Makes the concrete objects behind the program's model: books, windows, menu controls, shapes,
 * themes, forms and form controls. Shapes and controls are assembled from nested templates, each
 * adding one ability to the plain model class inside it. Kinds without a case of their own go to
 * the base factories. Windows also need a frame, so creating one changes the list of frames.
 */
#include "app/Factory.h"
#include "app/OleObject.h"

#include "app/Book.h"
#include "app/Form.h"
#include "app/Frame.h"
#include "app/Theme.h"
#include "app/Window.h"

#include "model/Book.h"
#include "model/MenuControl.h"
#include "model/ControlShapes.h"
#include "model/TableFilterButton.h"
#include "model/vba/Clonable.h"
#include "vba/objects/FormControlLists.h"
#include "vba/objects/ShapeObject.h"
#include "vba/objects/UserForm.h"
#include "views/CellLinks.h"

namespace Quillan {

Spreadsheet::Book* CFactory::CreateBook() { return Made(new CBook); }

// The first window takes the main frame if that is still free; each later one gets a frame of its
// own. The window starts hidden, and window and frame are made known to each other before a system
// window is created for a new frame.
Spreadsheet::SharedPtr<Spreadsheet::Window> CFactory::CreateWindow(Spreadsheet::WindowServices& book)
{
    auto window = Spreadsheet::SharedPtr<CWindow>::Adopt(new CWindow(&book));
    window->SetVisible(false);
    CFrame* main = CFrames::Main();
    if (main && !main->AttachedWindow()) {
        window->SetFrame(main);
        main->AttachWindow(window.Get());
        // The returned pointer is made while the local one still holds the window, so the window
        // stays alive through the hand-over.
        return Spreadsheet::SharedPtr<Spreadsheet::Window>(window.Get());
    }
    CFrame& frame = CFrames::Add();
    window->SetFrame(&frame);
    frame.AttachWindow(window.Get());
    frame.CreateSystemWindow(); // none without a display: the frame still lays out its model
    return Spreadsheet::SharedPtr<Spreadsheet::Window>(window.Get());
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> CFactory::CreateMenuControl(std::int32_t kind)
{
    namespace Menu = Spreadsheet::Menu;
    // Other kinds are answered with null before the base factory sees them, so callers must be
    // ready for no control.
    if (kind != Menu::KindCommand && kind != Menu::KindPopup && kind != Menu::KindSeparator)
        return nullptr;
    return VBE::CFactory::CreateMenuControl(kind);
}

Spreadsheet::Shapes::Shape* CFactory::CreateShape(std::int32_t kind)
{
    namespace S = Spreadsheet::Shapes;
    using SpreadsheetControls::CControlSource;
    using SpreadsheetControls::CRowSource;
    using SpreadsheetControls::CTextLink;
    // The form controls follow their cells under their VBA objects, so that
    // VBA reaches a bound control as any other shape.
    switch (kind) {
    case 4098: {
        auto* button = new Spreadsheet::Tables::FilterButton(4097);
        button->SetBorderStyle(1);
        return button;
    }
    case S::Checkbox::KindCode: return new VBE::CShape<CControlSource<S::Checkbox>>;
    case S::RadioButton::KindCode: return new VBE::CShape<CControlSource<S::RadioButton>>;
    case S::Scroll::KindCode: return new VBE::CShape<CControlSource<S::Scroll>>;
    case S::Spin::KindCode: return new VBE::CShape<CControlSource<S::Spin>>;
    // Lists and combo boxes carry one layer more than the check box or scroll bar: CRowSource,
    // inside CControlSource.
    case S::ListControl::KindCode: return new VBE::CShape<CControlSource<CRowSource<S::ListControl>>>;
    case S::ComboBox::KindCode: return new VBE::Shapes::CComboBox<CControlSource<CRowSource<S::ComboBox>>>;
    case S::Text::TextBoxKind: return new VBE::Shapes::CText<CControlSource<CTextLink<S::Text>>>;
    default: return ChartLib::CFactory<SpreadsheetControls::CFactory<VBE::CFactory>>::CreateShape(kind);
    }
}

Spreadsheet::Theme::Theme* CFactory::CreateTheme() { return new WinLib::CTheme; }

Spreadsheet::OleObject* CFactory::CreateOleObject() { return new WinLib::COleObject; }

Spreadsheet::Vba::Form* CFactory::CreateForm()
{
    return new Spreadsheet::Vba::Clonable<WinLib::CForm<VBE::CForm<Spreadsheet::Vba::Form>>>;
}

Spreadsheet::Vba::Control* CFactory::CreateControl(std::int32_t kind)
{
    namespace VC = Spreadsheet::Vba::Controls;
    using SpreadsheetControls::CControlSource;
    using SpreadsheetControls::CFormControlLink;
    using SpreadsheetControls::CRowSource;
    using Spreadsheet::Vba::Clonable;
    // Kinds 24 and 25 are built here because they need the row source and form control layers; the
    // rest are left to the base factories.
    if (kind == 24)
        return new Clonable<VBE::CList<CControlSource<CRowSource<CFormControlLink<VC::List>>>>>;
    if (kind == 25)
        return new Clonable<VBE::CComboBox<CControlSource<CRowSource<CFormControlLink<VC::ComboBox>>>>>;
    return ChartLib::CFactory<SpreadsheetControls::CFactory<VBE::CFactory>>::CreateControl(kind);
}

} // namespace Quillan
