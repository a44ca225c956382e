/*
 * Builds the control models of a dialog and lays them out in rows. The Create functions get a
 * model from the application's factory by its kind number, set its starting properties and return
 * an empty pointer when no model of the expected class results. The layout functions read the
 * sizes already stored in the models, so set sizes first. CentreRow changes only the left edges
 * and CentreRows only the tops, so the two can run in either order. Rows must not hold null
 * pointers.
 */
#include "controls/DialogHelpers.h"

#include "model/Factory.h"
#include "model/vba/Buttons.h"
#include "model/vba/Font.h"
#include "model/vba/ListModel.h"
#include "model/vba/ListParts.h"
#include "model/vba/OtherControls.h"
#include "model/vba/Tree.h"

#include <algorithm>

namespace VirtualForm {
namespace dialog_detail {

// A model of the kind from the application's factory, as the class it is.
template <class T>
SharedPtr<T> Make(std::int32_t kind)
{
    // Adopt takes over the reference that comes with the new object. If the object is not a T, the
    // result is empty and the object is let go here.
    auto control = SharedPtr<Spreadsheet::Vba::Control>::Adopt(Spreadsheet::Factory::Current().CreateControl(kind));
    return SharedPtr<T>(Spreadsheet::Cast::To<T>(control.Get()));
}

void Place(Spreadsheet::Vba::Control& control, int left, int top, int width, int height)
{
    control.SetSize(width, height);
    control.SetPosition(left, top);
}

// Gives the control a font first when it has none, since the weight is stored in the font.
void SetWeight(Spreadsheet::Vba::Control& control, std::uint16_t weight)
{
    if (!control.GetFont())
        control.SetFont(new Spreadsheet::Vba::Font);
    control.GetFont()->SetWeight(weight);
}

} // namespace dialog_detail

SharedPtr<Controls::Button> CreateButton(const std::u16string& caption, const std::u16string& name, int left, int top,
                                         int width, int height, bool isDefault)
{
    auto button = dialog_detail::Make<Controls::Button>(17);
    if (!button)
        return button;
    button->SetCaption(caption);
    button->SetName(name);
    dialog_detail::Place(*button, left, top, width, height);
    button->SetDefault(isDefault);
    return button;
}

SharedPtr<Controls::TextBox> CreateTextBox(const std::u16string& text, int left, int top, int width, int height,
                                           bool locked, bool multiLine)
{
    auto box = dialog_detail::Make<Controls::TextBox>(23);
    if (!box)
        return box;
    box->SetName(u"");
    box->SetBorderStyle(1);
    dialog_detail::Place(*box, left, top, width, height);
    box->SetLocked(locked);
    box->LoadMultiLine(multiLine);
    // After MultiLine, so that a text of several lines is kept whole.
    box->SetText(text);
    return box;
}

SharedPtr<Controls::Label> CreateLabel(const std::u16string& caption, int left, int top, int width, int height,
                                       std::uint8_t textAlign)
{
    auto label = dialog_detail::Make<Controls::Label>(21);
    if (!label)
        return label;
    label->SetCaption(caption);
    label->SetTextAlign(textAlign);
    label->SetBorderStyle(0);
    dialog_detail::Place(*label, left, top, width, height);
    return label;
}

// The tree starts with no extent, so the caller has to size and place it.
SharedPtr<Controls::Tree> CreateTree(const std::u16string& name)
{
    auto tree = dialog_detail::Make<Controls::Tree>(1006);
    if (!tree)
        return tree;
    tree->SetName(name);
    tree->SetBorderStyle(1);
    dialog_detail::Place(*tree, 0, 0, 0, 0);
    return tree;
}

// Sets only the name; size, position and border stay as the factory left them.
SharedPtr<Controls::List> CreateList(const std::u16string& name)
{
    auto list = dialog_detail::Make<Controls::List>(24);
    if (list)
        list->SetName(name);
    return list;
}

// A width of 0 counts as given and is stored; only an absent one leaves the column sizing itself.
// A model without a column collection is left alone.
void AddColumn(const std::u16string& caption, Controls::ControlWithColumns& model, std::optional<int> width)
{
    Controls::Columns* columns = model.GetColumns();
    if (!columns)
        return;
    auto column = Spreadsheet::MakeShared<Controls::Column>();
    column->SetCaption(caption);
    // A column without a width keeps -1: it sizes itself.
    if (width)
        column->SetWidth(*width);
    columns->Insert(column);
}

// Style 2 changes only the weight, so a button going from 1 to 2 keeps its colours unless kNoStyle
// is applied between them. An unknown style changes nothing.
void SetButtonStyle(Controls::Button& button, std::uint32_t style)
{
    switch (style) {
    case 1:
        button.SetBackColor(0xE58103);
        button.SetBorderColor(0xBC7601);
        dialog_detail::SetWeight(button, 700);
        button.SetForeColor(0xFFFFFF);
        break;
    case 2:
        dialog_detail::SetWeight(button, 700);
        break;
    case kNoStyle:
        button.SetBackColor(0);
        button.SetBorderColor(0);
        button.SetForeColor(0);
        dialog_detail::SetWeight(button, 400);
        break;
    default:
        break;
    }
}

// Widths 200 and 300 with a gap of 50 take 550; in a width of 1000 from left 0 they start at 225
// and 475. A row too wide for the space sticks out equally on both sides.
void CentreRow(const Row& models, int left, int width, int gap)
{
    int total = 0;
    for (std::size_t i = 0; i < models.size(); ++i)
        total += models[i]->Width() + (i > 0 ? gap : 0);
    int x = left + (width - total) / 2;
    for (Spreadsheet::Vba::Control* model : models) {
        model->SetPosition(x, model->Top());
        x += model->Width() + gap;
    }
}

void CentreRows(const std::deque<Row>& rows, int height, int gap)
{
    auto rowHeight = [](const Row& row) {
        int h = 0;
        for (const Spreadsheet::Vba::Control* model : row)
            h = std::max(h, model->Height());
        return h;
    };
    int total = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        total += rowHeight(rows[i]) + (i > 0 ? gap : 0);
    // Tops are negative because y grows upwards from the area's top edge at 0. Rows 200 and 100
    // high with a gap of 60 take 360, so in a height of 1000 they start at -320 and -580.
    int top = -(height - total) / 2;
    for (const Row& row : rows) {
        // Lower controls are centred in their row: one 100 high in a 200 high row at -320 goes to
        // -370. Those of zero height stay put, and an empty row still uses up a gap.
        const int h = rowHeight(row);
        for (Spreadsheet::Vba::Control* model : row)
            if (model->Height() != 0)
                model->SetPosition(model->Left(), top - (h - model->Height()) / 2);
        top -= h + gap;
    }
}

void AlignTops(const Row& models, int top)
{
    if (models.empty())
        return;
    // A top of 0 means "use the first control's top", so it cannot be used to ask for position 0.
    const int value = top != 0 ? top : models.front()->Top();
    for (Spreadsheet::Vba::Control* model : models)
        model->SetPosition(model->Left(), value);
}

} // namespace VirtualForm
