#pragma once
// The workbook-logic layer of the book type: a template over the layer below
// it (the VBA layer in the running program, the model's book in tests), so
// that the stack is put together by the factory. It answers the book's
// reference, formula-text, calculation and open-sequence operations through
// its CBookImpl part.

#include "workbook/BookImpl.h"
#include "workbook/Engine.h"
#include "workbook/VbaEngine.h"
#include "workbook/extractors/Styles.h"

#include "formula/Formula.h"

#include "foundation/StringRef.h"
#include "model/Formula.h"
#include "model/Book.h"
#include "model/Cell.h"

#include <string>
#include <vector>

namespace WbLib {

template <class T>
class CBook : public T, public CBookImpl {
public:
    CBook() : T(), CBookImpl(static_cast<Spreadsheet::Book&>(*this)) {}

    const void* Cast(unsigned typeId) const override
    {
        return typeId == CBookImpl::TypeId() ? static_cast<const CBookImpl*>(this) : T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == CBookImpl::TypeId() ? static_cast<CBookImpl*>(this) : T::Cast(typeId);
    }

    // ---- References.
    _st_ref ReferenceFromText(const Utils::CStringRef& text, std::uint16_t defaultSheet) const override
    {
        return ParseReference(text.ToWide(), defaultSheet);
    }
    _st_ref ReferenceFromText(const Utils::CStringRef& text) const override
    {
        return ParseReference(text.ToWide(), Spreadsheet::Book::NoSheet);
    }
    std::vector<_st_range> ParseRanges(const std::u16string& text) const override
    {
        return ParseAreas(text, Spreadsheet::Book::NoSheet);
    }
    _st_ref ResolveReference(const std::u16string& text) const override
    {
        return ParseReference(text, Spreadsheet::Book::NoSheet);
    }
    _st_ref ResolveReference(std::u16string_view text) const override
    {
        return ParseReference(text, Spreadsheet::Book::NoSheet);
    }
    std::u16string ReferenceText(const _st_ref& reference, unsigned flags) const override
    {
        return ReferenceTextOf(reference, flags);
    }

    // ---- Formula texts.
    std::u16string FormulaText(const Spreadsheet::Formula& formula) const override
    {
        const auto* compiled = dynamic_cast<const CFormula*>(&formula);
        return compiled ? FormulaTextOf(*compiled) : std::u16string();
    }
    std::u16string NameFormulaText(const Spreadsheet::DefinedName& name) const override
    {
        return CBookImpl::NameFormulaText(name);
    }
    std::u16string CellFormulaText(const Spreadsheet::Cell& cell) const override { return CellFormulaTextOf(cell); }
    std::u16string ArrayFormulaText(const Spreadsheet::ArrayFormula& formula) const override
    {
        return ArrayFormulaTextOf(formula);
    }

    // ---- Calculation: the model's pass over changed ranges, then the engine.
    void Calculate(bool full, std::uint16_t sheet) override
    {
        {
            // The ranges changed while events were off are marked; the pass
            // below calculates them, so they request nothing themselves.
            const CMarkingScope marking(*this);
            T::Calculate(full, sheet);
        }
        CalculatePass(full, sheet);
    }
    void OnChangedRange(const _st_ref& reference) override
    {
        T::OnChangedRange(reference);
        RecalculateRange(reference, true);
    }
    void OnCellChanged(Spreadsheet::Cell& cell) override
    {
        // Values the engine writes are final within its pass.
        if (!cell.HasFormula())
            MoveLookupStamp();
        T::OnCellChanged(cell);
    }
    void OnCellsLoaded() override
    {
        MoveLookupStamp();
        T::OnCellsLoaded();
    }
    void OnCellChangedHook(Spreadsheet::Cell& cell) override
    {
        T::OnCellChangedHook(cell);
        CellChanged(cell);
    }
    void OnCalculationPropertiesChanged() override
    {
        T::OnCalculationPropertiesChanged();
        CalculateIfPending();
    }

    // ---- The built-in cell styles a new book gets.
    void BuildBuiltinCellStyles() override
    {
        T::BuildBuiltinCellStyles();
        SpreadsheetExtractors::BuildBuiltinStyles(*this);
    }

    // ---- The open sequence.
    void OnImported() override
    {
        T::OnImported();
        Engine().Rebuild();
        RefreshConditionalFormats();
    }
    void ActivateIfNoneActive() override
    {
        CompleteLoad();
        T::ActivateIfNoneActive();
    }
    void OnStartedEmpty() override
    {
        T::OnStartedEmpty();
        CompleteLoad();
        SetReady();
    }
    void OnOpened() override
    {
        T::OnOpened();
        if (this->IsModified())
            RefreshConditionalFormats();
        SetReady();
    }
    void RunOpenProcedure() override
    {
        if (IVbaEngine* vba = VbaEngine(); vba && vba->EventsEnabled())
            vba->RunMacro(u"Workbook_Open", *this);
    }
};

} // namespace WbLib
