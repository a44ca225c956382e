#pragma once
// A form holding a formula bar editor above a worksheet view, hosted on the
// headless window the way the main frame hosts them.

#include "GridTestSupport.h"

#include "views/FormulaEditorView.h"

#include "foundation/EventReceiver.h"
#include "model/vba/BarControls.h"

namespace edit_test {

// Counts the editor events that reach it.
class CEditorEvents : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == VirtualControls::Events::FormulaEditor::TextDoesNotFitId)
            ++doesNotFit;
        else if (event.GetId() == VirtualControls::Events::FormulaEditor::TextLaidOutId)
            ++laidOut;
    }
    int doesNotFit = 0;
    int laidOut = 0;
};

class CEditFixture : public grid_test::CGridFixture {
public:
    static constexpr int kBarHeightPx = 22;

    explicit CEditFixture(int barWidthPx = 400, int barHeightPx = kBarHeightPx)
        : grid_test::CGridFixture(640, 400)
    {
        barModel = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor>::Adopt(
            new Spreadsheet::Vba::Controls::FormulaEditor);
        barModel->SetEditedBook(book.Get());
        barModel->SetPosition(0, 0);
        barModel->SetSize(grid_test::Px(barWidthPx), grid_test::Px(barHeightPx));
        barModel->SetReference(_st_ref(0, 0, 0));
    }
    ~CEditFixture() override
    {
        form.Detach();
        barModel = nullptr;
    }

    // Shows the editor alone in the form.
    VirtualControls::CFormulaEditor& ShowEditor()
    {
        form.roots.push_back(barModel.Get());
        form.Attach(window);
        form.Start();
        bar = FindEditor(barModel.Get());
        EXPECT_NE(bar, nullptr);
        events.Subscribe(&bar->Sender());
        return *bar;
    }
    VirtualControls::CFormulaEditor* FindEditor(const Spreadsheet::Vba::ControlData* m)
    {
        for (const auto& control : form.Controls())
            if (auto* editor = Spreadsheet::Cast::To<VirtualControls::CFormulaEditor>(control.Get()))
                if (editor->Model() == m)
                    return editor;
        return nullptr;
    }
    void Key(unsigned key, Platform::HeadlessKeys keys = {})
    {
        window.KeyDown(key, keys);
        window.KeyUp(key, keys);
    }
    void Type(std::u16string_view text)
    {
        for (char16_t c : text)
            window.Char(c);
    }
    // The window pixel of a point of the editor (units, y up).
    static Platform::IntPoint EditorPixel(CPoint p) { return At(p); }

    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor> barModel;
    VirtualControls::CFormulaEditor* bar = nullptr;
    CEditorEvents events;
};

} // namespace edit_test
