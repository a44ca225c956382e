// The drop-down button of a list validation beside the active cell: a
// sheet drop-down shape the view makes itself and shows as a child.

#include "views/DatasheetView.h"

#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ValidationRule.h"
#include "model/ValidationRules.h"
#include "model/vba/ListModel.h"
#include "model/vba/SheetViews.h"

#include <algorithm>

namespace VirtualControls {

void CDatasheetView::CollectChildren(std::vector<Spreadsheet::Shapes::Shape*>& shapes)
{
    CSheetView::CollectChildren(shapes);
    if (m_listButton && m_listButton->Visible() && IsShapeVisible(m_listButton.Get()))
        shapes.push_back(m_listButton.Get());
}

void CDatasheetView::DropValidationAids()
{
    if (m_listButton)
        m_listButton->SetOwner(nullptr);
    m_listButton = nullptr;
}

void CDatasheetView::UpdateValidationAids()
{
    Spreadsheet::Validation::Rule* rule = nullptr;
    auto* layout = Layout();
    if (worksheet && layout && layout->activeCell.IsValid())
        rule = worksheet->GetValidationRules().Find(_st_address(worksheet->SheetIndex(), layout->activeCell.first));
    UpdateListButton(rule);
}

void CDatasheetView::UpdateListButton(Spreadsheet::Validation::Rule* rule)
{
    const bool wasVisible = m_listButton && m_listButton->Visible();
    auto* list = rule && rule->Kind() == Spreadsheet::Validation::Rule::KindList
                     ? static_cast<Spreadsheet::Validation::RuleList*>(rule)
                     : nullptr;
    auto* layout = Layout();
    if (list && worksheet && layout) {
        _st_range a = layout->activeCell;
        if (const Spreadsheet::Cell* cell = worksheet->FindCell(a.first.row, a.first.column); cell && cell->IsMerged())
            if (const _st_range* merged = worksheet->MergedRange(cell->MergedIndex()))
                a = *merged;
        const double zoom = GetZoom();
        const CRect r = RangeToRect(a);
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
            items->Clear();
            for (unsigned i = 0; i < list->Values().Count(); ++i)
                items->Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::ListItem>(list->Values().Item(i)));
        }
        // 18 pixels on screen; above 100 % it keeps that size, below it
        // shrinks with the cells.
        int s = Utils::PixelsToHiEnglishX(18);
        if (zoom > 1)
            s = static_cast<int>(s / zoom);
        button->GetTransformation().extentWidth = static_cast<std::int32_t>(std::int64_t(s) * 914400 / 1000);
        button->GetTransformation().extentHeight = static_cast<std::int32_t>(std::int64_t(s) * 914400 / 1000);
        button->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(a.first.row, std::max(h - s, 0),
                                                                                  a.last.column + 1, 0));
        button->SetOwner(worksheet);
        // A choice from the list writes the active cell.
        const _st_ref active(worksheet->SheetIndex(), layout->activeCell.first.row, layout->activeCell.first.column);
        std::u16string name = worksheet->Name();
        for (std::size_t at = name.find(u'\''); at != std::u16string::npos; at = name.find(u'\'', at + 2))
            name.insert(at, 1, u'\'');
        button->SetControlSource(u"'" + name + u"'!" + active.ToString());
        if (list->Values().Count() == 0 && !list->DataRange().empty())
            button->SetRowSource(list->DataRange());
    } else if (m_listButton) {
        m_listButton->SetVisible(false);
    }
    const bool visible = m_listButton && m_listButton->Visible();
    if (visible || visible != wasVisible)
        RebuildChildViews();
}

} // namespace VirtualControls
