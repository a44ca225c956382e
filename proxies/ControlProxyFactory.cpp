/*
 * Turns a model object into the view that shows it. The factory finds out whether the model is a
 * control or a shape and lets it accept the matching visitor; the Visit overload for its concrete
 * class names the view class to construct. The view waits in the visitor's holder until the
 * factory releases it to the caller. Each call uses its own visitor, so nothing is shared between
 * calls. A new kind of model needs a Visit override here to get its view.
 */
#include "proxies/ControlProxyFactory.h"

#include "charts/AreaView.h"
#include "controls/Buttons.h"
#include "controls/ChartsheetView.h"
#include "controls/ColorPicker.h"
#include "controls/ColumnHeader.h"
#include "controls/ControlBar.h"
#include "controls/DropButtons.h"
#include "controls/FrameView.h"
#include "controls/Labels.h"
#include "controls/ListBox.h"
#include "controls/Menu.h"
#include "controls/Multipage.h"
#include "controls/RichTextLabel.h"
#include "controls/Scrollbar.h"
#include "controls/SheetTabs.h"
#include "controls/SpinButton.h"
#include "controls/SplitterBar.h"
#include "controls/TextBox.h"
#include "controls/Tree.h"
#include "controls/UserForm.h"
#include "model/ChartArea.h"
#include "model/ControlShapes.h"
#include "model/ShapeList.h"
#include "model/ShapeVisitor.h"
#include "model/vba/BarControls.h"
#include "model/vba/Buttons.h"
#include "model/vba/ColumnHeader.h"
#include "model/vba/Containers.h"
#include "model/vba/ControlVisitor.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/SheetViews.h"
#include "model/vba/Tree.h"
#include "print/PreviewControl.h"
#include "shapes/FrameViews.h"
#include "shapes/GroupShape.h"
#include "shapes/Lines.h"
#include "shapes/PictureShape.h"
#include "shapes/SheetButtons.h"
#include "shapes/SheetLists.h"
#include "views/TableFilterButton.h"
#include "shapes/TextShape.h"
#include "views/DatasheetView.h"
#include "views/FormulaEditorView.h"

#include <memory>

namespace Quillan::ControlProxy {

namespace factory_detail {

namespace M = Spreadsheet::Vba::Controls;
namespace S = Spreadsheet::Shapes;
namespace V = VirtualControls;

// The plain caption button that a toggle button of a form shows.
using CCaptionButton = V::CButton<V::CCaptionPainter<V::CControlVba>>;

// Models are walked as const objects; the views change them through the
// pointer they keep.
template <class T>
T* Mutable(const T& model)
{
    // Removing const is only sound because the models themselves are not created as const objects;
    // writing through the pointer to one that was would be undefined behaviour.
    return const_cast<T*>(&model);
}

// Holds the view of the last visit that built one. The previous view goes
// before the next is made, so a throwing constructor leaves nothing behind.
class CViewHolder {
public:
    // View has to be named by each Visit, while Model is deduced from the argument. The deduced
    // type is also the pointer type the view's constructor receives, so casting the argument to a
    // base class chooses the constructor taking that base.
    template <class View, class Model>
    void Build(const Model& model)
    {
        m_view.reset();
        m_view.reset(new View(Mutable(model)));
    }
    // Gives up ownership and leaves the holder empty. The result is null when no visit built a
    // view.
    V::CControl* Release() { return m_view.release(); }

private:
    // Owns the view until Release. If an exception leaves Accept after a view was built, the
    // visitor's destruction frees it.
    std::unique_ptr<V::CControl> m_view;
};

// The using declaration keeps the base's other Visit overloads visible, which the overrides here
// would otherwise hide. A kind without an override runs the base's Visit, and unless that leads to
// one of these overrides the holder stays empty and the factory returns null.
class CControlVisitor : public Spreadsheet::Visitors::Vba::Control, public CViewHolder {
public:
    using Spreadsheet::Visitors::Vba::Control::Visit;
    void Visit(const M::UserForm& m) override { Build<V::CUserForm>(m); }
    void Visit(const M::Tree& m) override { Build<V::CTree>(m); }
    void Visit(const M::ToggleButton& m) override { Build<CCaptionButton>(m); }
    void Visit(const M::TextBox& m) override { Build<V::CTextBox>(m); }
    void Visit(const M::SpinButton& m) override { Build<V::CSpinButtonControl>(m); }
    void Visit(const M::SheetTab& m) override { Build<V::CSheetTab>(m); }
    void Visit(const M::Splitter& m) override { Build<V::CSplitterBar>(m); }
    // The slider below is shown by the same view class, so that class must be constructible from
    // either model type.
    void Visit(const M::Scrollbar& m) override { Build<V::CScrollbarVba>(m); }
    void Visit(const M::RichTextLabel& m) override { Build<V::CRichTextLabel>(m); }
    void Visit(const M::PrintPreview& m) override { Build<PrintLib::CPreviewControl>(m); }
    void Visit(const M::OptionButton& m) override { Build<V::COptionButtonControl>(m); }
    void Visit(const M::MultiPage& m) override { Build<V::CMultipage>(m); }
    void Visit(const M::Menu& m) override { Build<V::CMenu>(m); }
    void Visit(const M::List& m) override { Build<V::CListBoxVba>(m); }
    void Visit(const M::Label& m) override { Build<V::CLabel>(m); }
    void Visit(const M::ImageButton& m) override { Build<V::CImageButton>(m); }
    void Visit(const M::Image& m) override { Build<V::CImageVba>(m); }
    void Visit(const M::Hyperlink& m) override { Build<V::CHyperlink>(m); }
    void Visit(const M::Header& m) override { Build<V::CHeader>(m); }
    // The program's ribbon and bar groups put their caption along the
    // bottom and keep the plain frame look; a user form's frame is the group
    // box with its caption on the top border.
    void Visit(const M::Frame& m) override
    {
        // The placement is read once, when the view is built. A model whose caption placement
        // changes later keeps the view class it has until the factory is asked for a new view.
        if (m.CaptionPlacement() == M::Frame::CaptionAtBottom)
            Build<V::CFrameView>(m);
        else
            Build<V::CFormFrame>(m);
    }
    // A ribbon tab's horizontal bar.
    void Visit(const M::Slider& m) override { Build<V::CScrollbarVba>(m); }
    void Visit(const M::FormulaEditor& m) override { Build<V::CFormulaEditor>(m); }
    void Visit(const M::DropImageButton& m) override { Build<V::CDropImageButton>(m); }
    void Visit(const M::DropButton& m) override { Build<V::CDropButton>(m); }
    void Visit(const M::DatasheetView& m) override { Build<V::CDatasheetView>(m); }
    void Visit(const M::ControlBar& m) override { Build<V::CControlBar>(m); }
    void Visit(const M::ComboBox& m) override { Build<V::CComboBox>(m); }
    void Visit(const M::ColorPicker& m) override { Build<V::CColorPicker>(m); }
    void Visit(const M::Checkbox& m) override { Build<V::CCheckBoxControl>(m); }
    void Visit(const M::ChartsheetView& m) override { Build<V::CChartsheetView>(m); }
    void Visit(const M::Button& m) override { Build<V::CCommandButton>(m); }
};

// Table filter buttons visit as drop-down buttons first; their own visit
// comes last and wins.
class CShapeVisitor : public Spreadsheet::Visitors::Shape, public CViewHolder {
public:
    using Spreadsheet::Visitors::Shape::Visit;
    void Visit(const Spreadsheet::Tables::FilterButton& m) override { Build<TableUI::CFilterButton>(m); }
    void Visit(const Spreadsheet::Charts::Area& m) override { Build<ChartUI::CAreaImpl>(m); }
    void Visit(const S::DataSelection& m) override { Build<ShapeUI::CDataSelection>(m); }
    // The cast makes Build deduce S::Shape, so the view is handed a plain shape pointer instead of
    // one to the concrete class. The list, image and combo box visits below do the same.
    void Visit(const S::Unknown& m) override { Build<ShapeUI::CUnknown>(static_cast<const S::Shape&>(m)); }
    void Visit(const S::Text& m) override { Build<ShapeUI::CTextShape>(m); }
    void Visit(const S::Spin& m) override { Build<ShapeUI::CSpinButton>(m); }
    void Visit(const S::Scroll& m) override { Build<ShapeUI::CScrollbar>(m); }
    void Visit(const S::RadioButton& m) override { Build<ShapeUI::CRadioButton>(m); }
    void Visit(const S::ListControl& m) override { Build<ShapeUI::CListBox>(static_cast<const S::Shape&>(m)); }
    void Visit(const S::Group& m) override { Build<ShapeUI::CGroup>(m); }
    void Visit(const S::Image& m) override { Build<ShapeUI::CImage>(static_cast<const S::Shape&>(m)); }
    void Visit(const S::Frame& m) override { Build<ShapeUI::CFrame>(m); }
    void Visit(const S::Connector& m) override { Build<ShapeUI::CConnector>(m); }
    void Visit(const S::ComboBox& m) override { Build<ShapeUI::CComboBox>(static_cast<const S::Shape&>(m)); }
    void Visit(const S::Checkbox& m) override { Build<ShapeUI::CCheckbox>(m); }
    void Visit(const S::Button& m) override { Build<ShapeUI::CButton>(m); }
};

} // namespace factory_detail

VirtualControls::CControl* CFactory::Control(const Spreadsheet::Vba::ControlData* model) const
{
    // A null model is an accepted input and gives a null view.
    if (!model)
        return nullptr;
    // Controls are tried before shapes, so a model that passed both casts would get a control's
    // view.
    if (const auto* control = Spreadsheet::Cast::To<Spreadsheet::Vba::Control>(model)) {
        factory_detail::CControlVisitor visitor;
        control->Accept(visitor);
        // The view must be released before the visitor goes out of scope, or the holder would
        // delete it and the caller would get a dangling pointer.
        return visitor.Release();
    }
    if (const auto* shape = Spreadsheet::Cast::To<Spreadsheet::Shapes::Shape>(model)) {
        factory_detail::CShapeVisitor visitor;
        shape->Accept(visitor);
        return visitor.Release();
    }
    // The model is neither a control nor a shape, which is not treated as an error: callers have
    // to be ready for null.
    return nullptr;
}

} // namespace Quillan::ControlProxy
