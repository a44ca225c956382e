// A text box and a spin button kept in step, as the print panel's copies
// field pairs them.

#include "views/EditWithSpin.h"

#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

namespace {

struct CSpinField {
    CSpinField()
    {
        spin->SetMax(100);
        binder.SetSpin(SpreadsheetControls::CEditWithSpin::AsSpin(spin.Get()));
        binder.SetText(SpreadsheetControls::CEditWithSpin::AsText(text.Get()));
        binder.Subscribe(&spin->Sender());
        binder.Subscribe(&text->Sender());
        binder.Attach();
    }
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::SpinButton> spin =
        Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::SpinButton>();
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::TextBox> text =
        Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::TextBox>();
    SpreadsheetControls::CEditWithSpin binder;
};

} // namespace

TEST(EditWithSpin, TypedNumbersSetTheSpinAndItsValueShowsAsText)
{
    CSpinField f;
    EXPECT_EQ(f.text->TextAlign(), 4) << "right-aligned on attaching";
    EXPECT_EQ(f.text->Text(), u"0");

    struct Case {
        const char16_t* typed;
        std::uint32_t value;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"12", 12, u"12"},
        {u"abc", 12, u"12"},   // letters bring the value back
        {u"2.7", 2, u"2"},     // the fraction is cut
        {u"1,500", 100, u"100"}, // the whole number, held to the maximum
        {u"-5", 0, u"0"},
        {u"", 0, u"0"},
    };
    for (const Case& c : cases) {
        f.text->SetText(c.typed);
        EXPECT_EQ(f.spin->SpinValue(), c.value) << std::u16string(c.typed).size();
        EXPECT_EQ(f.text->Text(), c.shown);
    }

    f.spin->SetMax(5000);
    f.text->SetText(u"1,500");
    EXPECT_EQ(f.spin->SpinValue(), 1500u);

    // The up arrow's new value is written into the text box.
    f.spin->SetSpinValue(f.spin->SpinValue() + 1);
    EXPECT_EQ(f.text->Text(), u"1501");

    EXPECT_EQ(SpreadsheetControls::CEditWithSpin::AsSpin(f.text.Get()), nullptr);
    EXPECT_EQ(SpreadsheetControls::CEditWithSpin::AsText(nullptr), nullptr);
}
