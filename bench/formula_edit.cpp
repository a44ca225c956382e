// One character typed at the end of a 10,000-character formula with about
// 800 references while the cell is edited: the in-place editor cuts the text
// into lexems, the bar editor takes them, both measure only the lexems the
// key changed and wrap the lines again, and the grid's reference frames are
// renewed. Goal: under 16 ms.

#include "views/DatasheetView.h"
#include "views/FormulaBarSite.h"
#include "views/FormulaEditorView.h"
#include "views/GridViewFactory.h"

#include "controls/FormImpl.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/BarControls.h"
#include "model/vba/SheetViews.h"
#include "platform/Font.h"
#include "platform/HeadlessWindow.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

// Builds a headless window with a grid and a formula bar, puts the grid's cell into editing with a
// long formula, and times one typed character. The form gets its controls from a list of root
// models; once it has started, the scene picks out the two views and connects them to the site,
// which links both editors and the grid. Each round types a digit and renews the reference frames
// on the clock, then deletes the digit off it, so every round begins with the same text.
class CEditBenchForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    // Borrowed pointers: the scene's bar and grid members hold the references that keep these
    // models alive.
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

std::u16string ColumnName(int column)
{
    std::u16string name;
    // Column letters have no zero digit, hence the c - 1 in both places. Column 27 starts as c =
    // 28: 27 % 26 gives B, then c = 27 / 26 = 1 gives A, so the name is AB.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    return name;
}

// Distinct references, each in "(X12 * 2) + ", up to 10,000 characters.
std::u16string LongFormula()
{
    std::u16string text = u"=";
    // Ten columns, C to L, are used on each row before moving down: i = 0 gives C1, i = 9 gives
    // L1, i = 10 gives C2. No reference repeats.
    for (int i = 0; text.size() < 10000; ++i) {
        const std::string row = std::to_string(i / 10 + 1);
        text += u"(" + ColumnName(i % 10 + 2) + std::u16string(row.begin(), row.end()) + u" * 2) + ";
    }
    // Gives the last plus its right operand. This is also the number the typed digit extends, from
    // 0 to 01.
    text += u"0";
    return text;
}

struct EditScene {
    EditScene() : window(clock, {1280, 800})
    {
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // Gives up the creating reference; from here the instance slot keeps the application alive
        // and app is a plain pointer, usable until the destructor clears the slot.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new VirtualControls::CGridViewFactory));
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        book->Open();
        formula = LongFormula();

        grid = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        grid->SetWidth(Utils::PixelsToHiEnglishX(1280));
        grid->SetHeight(Utils::PixelsToHiEnglishY(760));
        grid->SetSheet(sheet.Get());
        bar = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor>::Adopt(
            new Spreadsheet::Vba::Controls::FormulaEditor);
        // Y grows upward in these units, so the negative offset places the bar 770 pixels down.
        // With its height of 22 it ends at 792, inside the 800-pixel window.
        bar->SetPosition(0, -Utils::PixelsToHiEnglishY(770));
        bar->SetSize(Utils::PixelsToHiEnglishX(1280), Utils::PixelsToHiEnglishY(22));
        form.roots = {bar.Get(), grid.Get()};
        form.Attach(window);
        form.Start();
        // The views exist apart from the models and are found by type among the form's controls;
        // the pointers kept here own nothing.
        for (const auto& control : form.Controls()) {
            if (auto* g = Spreadsheet::Cast::To<VirtualControls::CDatasheetView>(control.Get()))
                view = g;
            if (auto* e = Spreadsheet::Cast::To<VirtualControls::CFormulaEditor>(control.Get()))
                barView = e;
        }
        site.SetFormHost(&form);
        site.SetBook(book.Get());
        site.SetBarEditor(barView);
        site.SetSheetView(view);
        // Both the window and the grid view need the focus before the key below, or F2 would not
        // reach the grid.
        window.FocusIn();
        view->RequestFocus();
        // F2 starts editing; the long formula then stands in the editor with
        // the caret at its end, as if typed.
        window.KeyDown(0x71);
        if (VirtualControls::CFormulaEditor* editor = site.InplaceView()) {
            site.InplaceModel()->SetText(formula);
            const auto end = static_cast<std::uint32_t>(formula.size());
            editor->SetCaret(end, end, end);
        }
    }
    ~EditScene()
    {
        // Taken down from the users to the used: the site lets go of the views and the form before
        // Detach, then the models go, the sheet before its book, and the application last.
        site.SetSheetView(nullptr);
        site.SetBarEditor(nullptr);
        site.SetFormHost(nullptr);
        form.Detach();
        bar = nullptr;
        grid = nullptr;
        sheet = nullptr;
        book = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // Member order matters: the window is constructed with the clock, so the clock must come first
    // and outlive it.
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window;
    Spreadsheet::Application* app = nullptr;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> grid;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor> bar;
    CEditBenchForm form;
    VirtualControls::CDatasheetView* view = nullptr;
    VirtualControls::CFormulaEditor* barView = nullptr;
    FormulaEditor::CFormulaBarSite site;
    std::u16string formula;
};

void FormulaEditTypeOneCharacter(benchmark::State& state)
{
    EditScene scene;
    VirtualControls::CFormulaEditor* editor = scene.site.InplaceView();
    // Each term has one opening parenthesis and one reference, so counting parentheses gives the
    // expected number of references: 841 for this text. A mismatch means the editor has not taken
    // in the whole formula, and the timing would be meaningless.
    const auto terms = static_cast<std::size_t>(std::count(scene.formula.begin(), scene.formula.end(), u'('));
    if (!scene.site.IsEditing() || !editor || editor->Text() != scene.formula || editor->references.size() != terms) {
        state.SkipWithError("editing did not start on the long formula");
        return;
    }
    for (auto _ : state) {
        // The typed digit joins the last number; the references stay as many.
        scene.window.Char(u'1');
        // Called inside the timed part so that renewing the frames counts towards the cost of the
        // key.
        scene.site.ShowReferenceHighlights();
        benchmark::DoNotOptimize(scene.barView->lines.size());
        state.PauseTiming();
        scene.window.KeyDown(8); // take it back for the next round
        state.ResumeTiming();
    }
    state.counters["references"] = static_cast<double>(editor->references.size());
    state.counters["frames"] = static_cast<double>(scene.view->referenceHighlights.size());
}
BENCHMARK(FormulaEditTypeOneCharacter)->Unit(benchmark::kMillisecond);

} // namespace
