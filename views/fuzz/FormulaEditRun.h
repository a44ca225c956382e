#pragma once
// One run of the formula editor over arbitrary text: the bytes, read as
// UTF-16 units (so unpaired surrogates, lone CRs and NULs all occur), are
// cut into lexems and laid out on an editor whose width the first byte
// picks. A lexem out of order or outside the text aborts.

#include "views/FormulaEditorView.h"
#include "views/FormulaLexems.h"

#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/BarControls.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace formula_edit_fuzz {

inline void CheckOrdered(const std::u16string& text, const std::vector<FormulaEditor::CLexem>& lexems)
{
    std::uint32_t end = 0;
    for (const FormulaEditor::CLexem& l : lexems) {
        if (l.start < end || l.length == 0 || l.End() > text.size())
            std::abort();
        end = l.End();
    }
}

// The application must be installed (a factory for books and the view factory).
inline void Run(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    std::u16string text;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    Spreadsheet::Application& app = Spreadsheet::Application::Instance();
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    for (const char16_t* name : {u"Sheet1", u"Sheet2"}) {
        auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            app.GetFactory().CreateDatasheet(book.Get(), book->GetSheets().Count()));
        sheet->SetName(name);
        book->GetSheets().Add(sheet.Get());
    }

    std::deque<_st_ref> references;
    std::vector<FormulaEditor::CLexem> lexems;
    FormulaEditor::Compile(book.Get(), text, _st_ref(0, 2, 2), references, lexems);
    CheckOrdered(text, lexems);
    for (const FormulaEditor::CLexem& l : lexems)
        if (l.IsReference() && l.reference >= references.size())
            std::abort();

    auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor>::Adopt(
        new Spreadsheet::Vba::Controls::FormulaEditor);
    model->SetEditedBook(book.Get());
    model->SetSize(Utils::PixelsToHiEnglishX(20 + data[0] * 4), Utils::PixelsToHiEnglishY(60));
    VirtualControls::CFormulaEditor editor(model.Get());
    model->SetText(text);
    editor.LayoutText();
    std::vector<FormulaEditor::CLexem> laidOut;
    for (const auto& line : editor.lines)
        laidOut.insert(laidOut.end(), line.begin(), line.end());
    CheckOrdered(text, laidOut);
    // Positions map to lines and back inside the text.
    for (std::uint32_t p = 0; p <= text.size(); p += 1 + static_cast<std::uint32_t>(text.size() / 64)) {
        const auto [line, offset] = editor.LineOf(p);
        if (editor.PositionOf(line, offset) > text.size())
            std::abort();
    }
}

} // namespace formula_edit_fuzz
