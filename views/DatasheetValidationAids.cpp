// The drop-down button of a list validation beside the active cell: a
// sheet drop-down shape the view makes itself and shows as a child.

#include "views/DatasheetView.h"

#include "controls/MeasureContext.h"
#include "drawing/RichText.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/RichText.h"
#include "model/ShapeStyle.h"
#include "model/ValidationRule.h"
#include "model/ValidationRules.h"
#include "model/vba/ListModel.h"
#include "model/vba/SheetViews.h"

#include <algorithm>

namespace VirtualControls {

// Adds the input message, the list button and the table filter buttons to the base class's child
// shapes, and keeps the first two in step with the active cell. UpdateValidationAids looks up the
// cell's rule and hands it, or null, to UpdateInputMessage and UpdateListButton. Each makes its
// shape on first need, then reuses it, moves it or hides it, and rebuilds the child views when the
// display may have changed. DropValidationAids lets go of all these shapes, filter buttons
// included.
void CDatasheetView::CollectChildren(std::vector<Spreadsheet::Shapes::Shape*>& shapes)
{
    CSheetView::CollectChildren(shapes);
    if (m_inputMessage && m_inputMessage->Visible())
        shapes.push_back(m_inputMessage.Get());
    if (m_listButton && m_listButton->Visible() && IsShapeVisible(m_listButton.Get()))
        shapes.push_back(m_listButton.Get());
    for (const auto& button : m_filterButtons)
        if (button && IsShapeVisible(button.Get()))
            shapes.push_back(button.Get());
}

// The owner is cleared before each pointer is released, so a shape still held elsewhere no longer
// refers to the sheet. The child views are not rebuilt here.
void CDatasheetView::DropValidationAids()
{
    if (m_listButton)
        m_listButton->SetOwner(nullptr);
    m_listButton = nullptr;
    if (m_inputMessage)
        m_inputMessage->SetOwner(nullptr);
    m_inputMessage = nullptr;
    for (const auto& button : m_filterButtons)
        if (button)
            button->SetOwner(nullptr);
    m_filterButtons.clear();
}

void CDatasheetView::UpdateValidationAids()
{
    // Stays null without a sheet, a layout or a valid active cell; both updates take null as the
    // order to hide.
    Spreadsheet::Validation::Rule* rule = nullptr;
    auto* layout = Layout();
    if (worksheet && layout && layout->activeCell.IsValid())
        rule = worksheet->GetValidationRules().Find(_st_address(worksheet->SheetIndex(), layout->activeCell.first));
    UpdateInputMessage(rule);
    UpdateListButton(rule);
}

void CDatasheetView::UpdateInputMessage(Spreadsheet::Validation::Rule* rule)
{
    namespace S = Spreadsheet::Shapes;
    namespace RT = Spreadsheet::RichText;
    auto* layout = Layout();
    const Spreadsheet::Validation::Prompt* prompt = rule ? &rule->GetPrompt() : nullptr;
    // Shown when either the title or the message is set.
    const bool show = prompt && prompt->enabled && (!prompt->title.empty() || !prompt->text.empty()) && worksheet &&
                      layout && layout->activeCell.IsValid();
    if (!show) {
        // Rebuilds only when a message was showing, so moving between cells without a prompt costs
        // nothing.
        if (m_inputMessage && m_inputMessage->Visible()) {
            m_inputMessage->SetVisible(false);
            RebuildChildViews();
        }
        return;
    }
    // The look is set once, when the shape is made; place, text and size are set again on each
    // update.
    if (!m_inputMessage) {
        S::Shape* made = Spreadsheet::Factory::Current().CreateShape(S::Text::TextBoxKind);
        m_inputMessage = Spreadsheet::SharedPtr<S::Shape>::Adopt(made);
        if (!m_inputMessage)
            return;
        S::Style::Style& style = m_inputMessage->GetStyle();
        style.SetGeometry(12);
        style.SetFill(Spreadsheet::MakeShared<S::Style::FillSolid>(Spreadsheet::Color::FromRgb(0xE1FFFF)));
        auto line = Spreadsheet::MakeShared<S::Style::Line>();
        line->SetColor(Spreadsheet::Color::FromRgb(0xA5A3A1));
        line->width = Utils::PixelsToHiEnglishX(1);
        style.SetLine(line);
    }
    const _st_point active = layout->activeCell.first;
    // Hangs from the row below the active cell, 100 units in from the corner: for row 4, column 2
    // the anchor is row 5, column 2.
    m_inputMessage->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(active.row + 1, 100, active.column, 100));
    m_inputMessage->SetOwner(worksheet);
    m_inputMessage->SetVisible(true);

    auto text = Spreadsheet::MakeShared<RT::Text>();
    if (!prompt->title.empty()) {
        auto block = Spreadsheet::MakeShared<RT::Block>();
        auto paragraph = Spreadsheet::MakeShared<RT::P>();
        auto bold = Spreadsheet::MakeShared<RT::Bold>();
        bold->Insert(Spreadsheet::MakeShared<RT::Div>(prompt->title));
        paragraph->Insert(bold);
        block->Insert(paragraph);
        text->Insert(block);
    }
    if (!prompt->text.empty()) {
        auto block = Spreadsheet::MakeShared<RT::Block>();
        auto paragraph = Spreadsheet::MakeShared<RT::P>();
        paragraph->Insert(Spreadsheet::MakeShared<RT::Div>(prompt->text));
        block->Insert(paragraph);
        text->Insert(block);
    }
    m_inputMessage->SetRichText(text);

    // As big as its text, laid out with wrapping in a large box, plus a margin.
    CSize extent{2000, 1310};
    // The starting extent stands if the measuring callback is not run.
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        TextDrawingUtils::CTextFormat format(book, {0, 0, 10000, -10000});
        format.wordWrap = true;
        TextDrawingUtils::CRichTextLayout measured;
        measured.Layout(dc, format, *text);
        extent = measured.GetExtent();
    });
    Spreadsheet::Shapes::Transformation& t = m_inputMessage->GetTransformation();
    // Multiplied in 64 bits because a sum above 2348 times 914400 no longer fits in 32. An extent
    // of 2000 gives 2120 * 914400 / 1000 = 1938528.
    t.extentWidth = static_cast<std::int32_t>(std::int64_t(extent.cx + 120) * 914400 / 1000);
    t.extentHeight = static_cast<std::int32_t>(std::int64_t(extent.cy + 120) * 914400 / 1000);
    RebuildChildViews();
}

void CDatasheetView::UpdateListButton(Spreadsheet::Validation::Rule* rule)
{
    // Read before anything changes, so the end of the method can tell whether the button has just
    // been hidden.
    const bool wasVisible = m_listButton && m_listButton->Visible();
    // The static cast is valid only because the kind is checked first.
    auto* list = rule && rule->Kind() == Spreadsheet::Validation::Rule::KindList
                     ? static_cast<Spreadsheet::Validation::RuleList*>(rule)
                     : nullptr;
    auto* layout = Layout();
    if (list && worksheet && layout) {
        _st_range a = layout->activeCell;
        // In a merged cell the button goes beside the whole block, not beside its first cell.
        if (const _st_range* merged = worksheet->MergedRangeAt(a.first.row, a.first.column))
            a = *merged;
        const double zoom = GetZoom();
        const CRect r = RangeToRect(a);
        // Top minus bottom is positive because y runs up; dividing by the zoom gives the height in
        // unzoomed units, as the anchor offset needs.
        const int h = static_cast<int>((r.top - r.bottom) / zoom);
        if (!m_listButton) {
            Spreadsheet::Shapes::Shape* made =
                Spreadsheet::Factory::Current().CreateShape(Spreadsheet::Shapes::DataSelection::KindCode);
            m_listButton = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(made);
        }
        auto* button = Spreadsheet::Cast::To<Spreadsheet::Shapes::DataSelection>(m_listButton.Get());
        if (!button)
            return;
        button->SetVisible(true);
        button->SetRowSource(u"");
        if (Spreadsheet::Vba::Controls::ListItems* items = button->Rows()) {
            // The button serves one cell after another, so the previous rule's items must go
            // first.
            items->Clear();
            for (unsigned i = 0; i < list->Values().Count(); ++i)
                items->Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::ListItem>(list->Values().Item(i)));
        }
        // 18 pixels on screen; above 100 % it keeps that size, below it
        // shrinks with the cells.
        int s = Utils::PixelsToHiEnglishX(18);
        // The view scales the shape up again: at zoom 2 half the size is stored.
        if (zoom > 1)
            s = static_cast<int>(s / zoom);
        button->GetTransformation().extentWidth = static_cast<std::int32_t>(std::int64_t(s) * 914400 / 1000);
        button->GetTransformation().extentHeight = static_cast<std::int32_t>(std::int64_t(s) * 914400 / 1000);
        // Lines the button up with the bottom of the cell, just right of its last column. With h
        // 300 and s 180 it starts 120 down; with h 150 the offset stops at 0 and the button
        // reaches below the cell.
        button->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(a.first.row, std::max(h - s, 0),
                                                                                  a.last.column + 1, 0));
        button->SetOwner(worksheet);
        // A choice from the list writes the active cell.
        const _st_ref active(worksheet->SheetIndex(), layout->activeCell.first.row, layout->activeCell.first.column);
        std::u16string name = worksheet->Name();
        // Doubles each quote in the sheet name, as a quoted reference requires: Q1's becomes
        // Q1''s. The search goes on two places further, past both quotes; one place further it
        // would find the same quote again and never end.
        for (std::size_t at = name.find(u'\''); at != std::u16string::npos; at = name.find(u'\'', at + 2))
            name.insert(at, 1, u'\'');
        button->SetControlSource(u"'" + name + u"'!" + active.ToString());
        // The range is used only when the rule has no values of its own.
        if (list->Values().Count() == 0 && !list->DataRange().empty())
            button->SetRowSource(list->DataRange());
    } else if (m_listButton) {
        m_listButton->SetVisible(false);
    }
    const bool visible = m_listButton && m_listButton->Visible();
    // A visible button always needs the rebuild, since its place and items may be new; a hidden
    // one only when it was showing before.
    if (visible || visible != wasVisible)
        RebuildChildViews();
}

} // namespace VirtualControls
