/*
 * Chooses a view by the model's runtime type, trying the two worksheet casts first and then
 * handing the model down the chain, where a missing next factory yields null.
 */
#include "views/GridViewFactory.h"

#include "model/vba/SheetViews.h"
#include "views/DatasheetView.h"
#include "views/FormulaEditorView.h"
#include "model/vba/BarControls.h"

namespace VirtualControls {

CGridViewFactory::CGridViewFactory(CstSharedPtr<CProxyFactory> next) : m_next(std::move(next)) {}

CControl* CGridViewFactory::Control(const Spreadsheet::Vba::ControlData* model) const
{
    using Spreadsheet::Vba::Controls::DatasheetView;
    // The model arrives const, but the view constructors take a mutable pointer, hence the
    // const_cast here and below.
    if (const auto* grid = Spreadsheet::Cast::To<DatasheetView>(model))
        return new CDatasheetView(const_cast<DatasheetView*>(grid));
    using Spreadsheet::Vba::Controls::FormulaEditor;
    if (const auto* editor = Spreadsheet::Cast::To<FormulaEditor>(model))
        return new CFormulaEditor(const_cast<FormulaEditor*>(editor));
    return m_next ? m_next->Control(model) : nullptr;
}

} // namespace VirtualControls
