// Cell editing in a real window with the formula bar's editor above the
// grid, typed with xdotool.

#include "controls/HostWindow.h"

#include "../tests/GridTestSupport.h"
#include "platform/RealWindow.h"
#include "views/FormulaBarSite.h"
#include "views/FormulaEditorView.h"

#include "model/Cell.h"
#include "model/vba/BarControls.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Waits for the command to end and drops its output; true means exit status 0. No events are
// pumped meanwhile, so callers pump afterwards until the effect shows.
bool EditShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Hands out the models in roots, which are plain pointers: the fixture's shared pointers must keep
// them alive while the host uses them.
class CEditHost : public VirtualForm::CFormImplWnd {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

constexpr int kEditWidth = 400, kEditHeight = 260, kBarPx = 22;

class EditGui : public ::testing::Test, public grid_test::CGridFixture {
protected:
    EditGui() : CGridFixture(kEditWidth, kEditHeight) {}
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        // Points fontconfig at the test's own configuration, replacing any value already set,
        // before the window is created.
        setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
        VirtualForm::InstallHostFailureHandler();
        // The bar along the top, the grid below it.
        barModel = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor>::Adopt(
            new Spreadsheet::Vba::Controls::FormulaEditor);
        barModel->SetPosition(0, 0);
        barModel->SetSize(grid_test::Px(kEditWidth), grid_test::Px(kBarPx));
        // The grid starts 26 pixels down, 22 for the bar and 4 of gap, and takes the remaining 234
        // of 260. Positions below the top edge are negative.
        model->SetPosition(0, -grid_test::Px(kBarPx + 4));
        model->SetHeight(grid_test::Px(kEditHeight - kBarPx - 4));
        model->SetSheet(sheet.Get());
        // Filled before Create, so that the host finds both models when it collects them.
        host.roots = {barModel.Get(), model.Get()};
        ASSERT_TRUE(host.Create({u"Edit", {kEditWidth, kEditHeight}, {40, 40}}));
        real = host.Window();
        // The native id is needed as text for xdotool, so nothing goes on until it is no longer
        // zero.
        ASSERT_TRUE(Platform::PumpEvents([&] { return real->NativeId() != 0; }, 3000));
        id = std::to_string(real->NativeId());
        // Asks for the focus again on each round, with a short wait inside, so one lost request
        // does not fail the test.
        ASSERT_TRUE(Platform::PumpEvents([&] {
            EditShell("xdotool windowfocus " + id);
            return Platform::PumpEvents([&] { return real->HasFocus(); }, 100);
        }, 3000));
        VirtualControls::CFormulaEditor* bar = nullptr;
        for (const auto& control : host.Controls()) {
            if (auto* grid = Spreadsheet::Cast::To<VirtualControls::CDatasheetView>(control.Get()))
                shown = grid;
            if (auto* editor = Spreadsheet::Cast::To<VirtualControls::CFormulaEditor>(control.Get()))
                bar = editor;
        }
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(bar, nullptr);
        site.SetFormHost(&host);
        site.SetBook(book.Get());
        site.SetBarEditor(bar);
        site.SetSheetView(shown);
        shown->RequestFocus();
    }
    void TearDown() override
    {
        // Unhooks the site while the host's controls still exist; Destroy comes after.
        site.SetSheetView(nullptr);
        site.SetBarEditor(nullptr);
        site.SetFormHost(nullptr);
        app->GetClipboard().Clear();
        host.Destroy();
        Platform::SetCallbackFailureHandler({});
    }
    bool Click(const char* a1)
    {
        const CRect r = shown->RangeToRect(Cell(a1));
        // The cell's rectangle is relative to the grid, so the grid's own position is added before
        // converting to screen pixels.
        const CPoint middle{(r.left + r.right) / 2 + shown->GetLeft(), (r.top + r.bottom) / 2 + shown->GetTop()};
        const Platform::IntPoint screen = real->ClientToScreen(At(middle));
        return EditShell("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " click 1");
    }
    std::u16string CellValue(const char* a1)
    {
        const _st_range r = Cell(a1);
        const Spreadsheet::Cell* cell = sheet->FindCell(r.first.row, r.first.column);
        // A missing cell and an empty value both read as an empty string.
        return cell ? cell->Value().ToString() : std::u16string();
    }

    CEditHost host;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor> barModel;
    FormulaEditor::CFormulaBarSite site;
    Platform::RealWindow* real = nullptr;
    VirtualControls::CDatasheetView* shown = nullptr;
    std::string id;
};

} // namespace

// Drives one editing session through real key strokes: a formula is committed with Return, which
// moves on to A2, and text typed there is dropped with Escape.
TEST_F(EditGui, TypingAFormulaAndReturnCommitsItAndEscapeLeavesTheNextCellEmpty)
{
    ASSERT_TRUE(Click("A1"));
    // Typing before the click has taken effect would send the keys to another cell.
    ASSERT_TRUE(Platform::PumpEvents([&] { return shown->Layout()->activeCell == Cell("A1"); }, 2000));
    ASSERT_TRUE(EditShell("xdotool type --delay 30 '=1+2'"));
    EXPECT_TRUE(Platform::PumpEvents([&] { return site.IsEditing() && site.InplaceModel()->Text() == u"=1+2"; }, 2000))
        << "editing " << site.IsEditing() << ", text "
        << std::string(site.InplaceModel()->Text().begin(), site.InplaceModel()->Text().end()) << ", active "
        << shown->Layout()->activeCell.first.row << "," << shown->Layout()->activeCell.first.column;
    ASSERT_TRUE(EditShell("xdotool key Return"));
    // The value 3 shows that the text was evaluated as a formula and not stored as typed.
    EXPECT_TRUE(Platform::PumpEvents([&] { return CellValue("A1") == u"3"; }, 2000));
    EXPECT_TRUE(Platform::PumpEvents([&] { return shown->Layout()->activeCell == Cell("A2"); }, 2000));

    // No click comes first: the keys must open an editor on A2, where Return left the selection.
    ASSERT_TRUE(EditShell("xdotool type --delay 30 abc"));
    EXPECT_TRUE(Platform::PumpEvents([&] { return site.InplaceModel()->Text() == u"abc"; }, 2000));
    ASSERT_TRUE(EditShell("xdotool key Escape"));
    // Waits for the editing to end, because A2 would also read as empty while the text was still
    // in the editor.
    EXPECT_TRUE(Platform::PumpEvents([&] { return !site.IsEditing(); }, 2000));
    EXPECT_EQ(CellValue("A2"), u"");
    EXPECT_EQ(shown->Layout()->activeCell, Cell("A2"));
}
