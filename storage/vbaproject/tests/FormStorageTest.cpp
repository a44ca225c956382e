// User-form designer storages: record primitives, form and site records,
// control records and whole forms saved and loaded through the project.

#include "VbaProjectTestSupport.h"
#include "model/vba/Buttons.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "platform/SystemColors.h"
#include "storage/vbaproject/FormControl.h"
#include "storage/vbaproject/ProjectStorage.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

using namespace VbaProjectTesting;
using namespace VbStg::Forms;
using VbStg::CFormControlData;
using VbStg::CFormFontText;
namespace Ctl = Spreadsheet::Vba::Controls;

namespace {

// Supplies controls, forms and hand-made records. Some tests call the record functions directly,
// others save and load a whole project and compare the streams.
class FormStorage : public ProjectStorageFixture {
protected:
    // The returned pointer needs a reference of its own, because the local one lets go at the
    // return. A kind that is not a T gives a null pointer, so T and kind must agree.
    template <class T>
    static SharedPtr<T> Make(std::int32_t kind)
    {
        auto control = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(kind));
        return SharedPtr<T>(dynamic_cast<T*>(control.Get()));
    }

    // A form "OrderForm" with a module bound to it.
    static Vba::Form& AddForm(Book& book, const std::u16string& className)
    {
        auto form = SharedPtr<Vba::Form>::Adopt(Factory::Current().CreateForm());
        form->SetClassName(className);
        form->SetSize(4000, 3000);
        // Designer values are kept as they stand in the designer text, with the quotes around a
        // string and the remark after a number. Leaving out the quotes here would change the
        // expected stream in DesignerTextAndStorages.
        form->DesignerProperties().values[u"Caption"] = u"\"Order entry\"";
        form->DesignerProperties().values[u"StartUpPosition"] = u"1  'CenterOwner";
        // An empty value produces no line in the designer text, which DesignerTextAndStorages
        // checks by expecting only the other two properties.
        form->DesignerProperties().values[u"ClientHeight"] = u"";
        book.GetProject().Forms().Insert(form);
        Vba::Module& module = AddModule(book, false, className, u"Private Sub UserForm_Click()\r\nEnd Sub\r\n");
        module.Attributes().Insert(
            MakeShared<Vba::ModuleAttribute>(u"VB_Base", u"\"0{11111111-2222-3333-4444-555555555555}{66666666-7777-8888-9999-000000000000}\""));
        form->SetModule(Spreadsheet::Cast::To<Vba::ObjectModule>(&module));
        // The reference stays valid after the local pointer is gone because the project's form
        // list holds the form.
        return *form;
    }

    static Bytes ControlBytes(const Vba::Control& control)
    {
        VbStg::Impl::ByteWriter out;
        EXPECT_TRUE(WriteControl(out, control));
        return out.Buffer();
    }

    // An empty site is enough for records that carry their own size. An ActiveX control's bytes do
    // not, so its caller has to put the length into the site.
    static void ReadInto(const Bytes& bytes, Vba::Control& control, const Record& site = {})
    {
        RecordReader in(bytes);
        EXPECT_TRUE(ReadControl(in, site, control, 1252));
    }

    // A MorphData record holding only a value text, then an empty font.
    static Bytes MorphDataWithValue(const std::string& value)
    {
        // Two version bytes, a two-byte size still 0, then an eight-byte mask with only bit 22
        // (0x00400000) set, the bit of the value text.
        Bytes bytes{0x00, 0x02, 0, 0, 0x00, 0x00, 0x40, 0x00, 0, 0, 0, 0};
        // The top bit marks text stored with one byte per character, the rest is the byte count.
        // "True" gives 0x80000004, written as 04 00 00 80.
        const std::uint32_t count = 0x80000000u | static_cast<std::uint32_t>(value.size());
        for (unsigned i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
        bytes.insert(bytes.end(), value.begin(), value.end());
        // Padding is counted from behind the four bytes of version and size. "True" needs none,
        // while a five-letter value grows the record from 21 to 24 bytes.
        while ((bytes.size() - 4) % 4)
            bytes.push_back(0);
        // The size leaves out the first four bytes: 8 for the mask, 4 for the count and 4 for
        // "True" give 16. Only the low byte is patched, so the value may have at most 240 bytes (8
        // + 4 + 240 = 252).
        bytes[2] = static_cast<std::uint8_t>(bytes.size() - 4);
        // The font record follows directly: version, size 4 and a zero mask, so no font property
        // is set.
        const Bytes emptyFont{0x00, 0x02, 0x04, 0x00, 0, 0, 0, 0};
        bytes.insert(bytes.end(), emptyFont.begin(), emptyFont.end());
        return bytes;
    }
};

// Writes a record whose only field is a text at mask bit 0. The last two arguments of WriteRecord
// come out as the first two bytes, 0 and 2.
Bytes TextRecord(const std::u16string& text)
{
    static constexpr FieldSpec fields[] = {{0, FieldKind::Text}};
    Record record;
    record.SetText(0, text);
    RecordWriter writer;
    writer.WriteRecord(fields, record, 0, 2);
    return writer.Out().Buffer();
}

} // namespace

TEST(FormRecordPrimitives, StringsCountsAndPadding)
{
    // Frame: versions, size, mask, the count, then the text padded to 4.
    const Bytes euro = TextRecord(u"Price €");
    // The euro sign keeps this text out of the one-byte form. Its seven characters take 14 bytes
    // in UTF-16, and two zero bytes bring them to 16. The count stays at 14 and has no top bit, so
    // a reader must skip the padding by itself.
    ASSERT_EQ(euro.size(), 4u + 4 + 4 + 16);
    EXPECT_EQ(Bytes(euro.begin() + 8, euro.begin() + 12), (Bytes{14, 0, 0, 0}));
    EXPECT_EQ(Bytes(euro.end() - 2, euro.end()), (Bytes{0, 0}));
    const Bytes abc = TextRecord(u"abc");
    // Size 12 is the mask, the count and the padded text at 4 bytes each. The count 0x80000003
    // says three characters of one byte.
    EXPECT_EQ(abc, (Bytes{0, 2, 12, 0, 1, 0, 0, 0, 3, 0, 0, 0x80, 'a', 'b', 'c', 0}));

    static constexpr FieldSpec fields[] = {{0, FieldKind::Text}};
    for (const std::u16string text : {u"Price €", u"abc", u"Größe"}) {
        Record back;
        const Bytes bytes = TextRecord(text);
        RecordReader in(bytes);
        EXPECT_TRUE(in.ReadRecord(fields, back));
        EXPECT_EQ(back.Text(0), text);
    }
}

TEST(FormRecordPrimitives, FontHeightsAndColours)
{
    Vba::Font font;
    CFormFontText props;
    // Record heights are in twentieths of a point: 165 is 8.25 points, which the font holds as 8,
    // and 10 points go back as 200.
    props.record.SetValue(2, 165);
    SetupFont(font, props);
    EXPECT_EQ(font.Height(), 8);
    font.SetHeight(10);
    EXPECT_EQ(BuildTextProps(font).record.Value(2), 200u);

    // ANSI (0) is a character set of its own; only the default (1) is left
    // out, and an absent one reads back as the default.
    for (const std::uint16_t charSet : {0, 1, 2, 204}) {
        font.SetCharSet(charSet);
        Vba::Font back;
        // The target starts with 77, a value outside the list, so a character set left out of the
        // record must be reset to 1. Without this an untouched font could pass for charSet 1.
        back.SetCharSet(77);
        SetupFont(back, BuildTextProps(font));
        EXPECT_EQ(back.CharSet(), charSet);
        EXPECT_EQ(BuildTextProps(font).record.Has(4), charSet != 1);
    }

    // The fixed system colour table these conversions rest on.
    EXPECT_EQ(Platform::GetSystemColor(Platform::kColorButtonFace), 0xF0F0F0u);
    EXPECT_EQ(Platform::GetSystemColor(Platform::kColorWindow), 0xFFFFFFu);
    EXPECT_EQ(Platform::GetSystemColor(Platform::kColorWindowText), 0x000000u);
    const std::uint32_t face = Platform::GetSystemColor(Platform::kColorButtonFace);
    // The high byte tells how a colour is meant: 0x80 is a system colour index, 0x02 a plain
    // colour. The same grey becomes system colour 15 on a button but stays a plain value on a text
    // box, so the control kind has to be passed along.
    EXPECT_EQ(RgbToOle(face, KindCommandButton), 0x8000000Fu);
    EXPECT_EQ(RgbToOle(face, KindTextBox), 0x02000000u | face);
    EXPECT_EQ(OleToRgb(0x80000005), Platform::GetSystemColor(Platform::kColorWindow));
    EXPECT_EQ(OleToRgb(0x000000FF), 0xFFu);
    // High byte 0x01 is a palette index: entry 9 is 0x0000FF, and an index outside the palette
    // gives 0, as does the unknown high byte 0x7F below.
    EXPECT_EQ(OleToRgb(0x01000009), 0x0000FFu);
    EXPECT_EQ(OleToRgb(0x010000FF), 0u); // outside the palette
    EXPECT_EQ(OleToRgb(0x7F123456), 0u);
}

TEST_F(FormStorage, SitePositionsFlagsAndDepthEntries)
{
    auto form = SharedPtr<Vba::Form>::Adopt(Factory::Current().CreateForm());
    auto button = Make<Ctl::Button>(KindCommandButton);
    button->SetPosition(1000, -1000);
    form->Insert(button);
    const CFormControlData data = BuildFormControl(*form, nullptr);
    ASSERT_EQ(data.sites.size(), 1u);
    // Model units grow by 2.54 on the way into the record, and the vertical sign turns over: left
    // 1000 and top -1000 both become 2540. ApplySite has to undo both, which the checks on the
    // copy below show.
    EXPECT_EQ(data.sites[0].Pair(8), (std::pair<std::int32_t, std::int32_t>{2540, 2540}));

    const Bytes bytes = WriteFormControl(data, 1252);
    // CountOfSites 1, CountOfBytes, then depth 0 type 1 and two zero bytes.
    const Bytes sites{1, 0, 0, 0};
    // The search stops at the first place with these four bytes, so nothing written ahead of the
    // sites may contain the same run.
    auto at = std::search(bytes.begin(), bytes.end(), sites.begin(), sites.end());
    ASSERT_NE(at, bytes.end());
    // The offset 8 steps over CountOfSites and CountOfBytes, four bytes each.
    EXPECT_EQ(Bytes(at + 8, at + 12), (Bytes{0, 1, 0, 0}));

    CFormControlData read;
    ASSERT_TRUE(ReadFormControl(bytes, read, 1252));
    ASSERT_EQ(read.sites.size(), 1u);
    auto copy = Make<Ctl::Button>(KindCommandButton);
    ApplySite(read.sites[0], *copy);
    EXPECT_EQ(copy->Left(), 1000);
    EXPECT_EQ(copy->Top(), -1000);

    // No BitFlags: a visible, auto-sized tab stop.
    Record bare;
    bare.SetValue(7, KindLabel);
    auto label = Make<Ctl::Label>(KindLabel);
    // Both properties are first turned off, so the test passes only if ApplySite sets the defaults
    // and does not merely skip the missing flags.
    label->SetVisible(false);
    label->SetAutoSize(false);
    ApplySite(bare, *label);
    EXPECT_TRUE(label->Visible());
    EXPECT_TRUE(label->AutoSize());
    EXPECT_TRUE(label->TabStop());

    // No DisplayedSize: the size stays.
    auto frame = Make<Ctl::Frame>(KindFrame);
    frame->SetSize(500, 600);
    CFormControlData empty;
    ApplyFormControl(empty, *frame);
    EXPECT_EQ(frame->Width(), 500);
    EXPECT_EQ(frame->Height(), 600);
}

TEST_F(FormStorage, ActiveXControlsShareOneClassRecord)
{
    auto form = SharedPtr<Vba::Form>::Adopt(Factory::Current().CreateForm());
    Ctl::ActiveXClassInfo info;
    info.classId = Utils::Guid(0x8BD21D10, 0xEC42, 0x11CE, 0x9E, 0x0D, 0x00, 0xAA, 0x00, 0x60, 0x02, 0xF3);
    for (int i = 0; i < 3; ++i) {
        auto control = Make<Ctl::ActiveX>(KindActiveX);
        control->SetClassInfo(info);
        // The last byte differs for each control, so the controls share a class but not their
        // data. The table must be keyed by class alone.
        control->SetPersistedData({1, 2, 3, static_cast<std::uint8_t>(i)});
        form->Insert(control);
    }
    const CFormControlData data = BuildFormControl(*form, nullptr);
    EXPECT_EQ(data.classTable.size(), 1u);
    // A kind with bit 0x8000 refers to the class table, with the entry's index in the lower bits.
    // All three sites hold index 0; a second entry for the same class would show up as 0x8001.
    for (const Record& site : data.sites)
        EXPECT_EQ(site.Value(7), 0x8000u);
    CFormControlData read;
    ASSERT_TRUE(ReadFormControl(WriteFormControl(data, 1252), read, 1252));
    ASSERT_EQ(read.classTable.size(), 1u);
    EXPECT_EQ(read.classTable[0].classId, info.classId);
}

TEST_F(FormStorage, ControlRecordsAsTheFormatSays)
{
    auto option = Make<Ctl::OptionButton>(KindOptionButton);
    // The option button starts checked so that the load has to clear it. The text "True" does not
    // check an option button, although the same text checks the check box below.
    option->SetChecked(true);
    ReadInto(MorphDataWithValue("True"), *option);
    EXPECT_FALSE(option->Checked());
    auto box = Make<Ctl::Checkbox>(KindCheckBox);
    ReadInto(MorphDataWithValue("True"), *box);
    EXPECT_EQ(box->State(), Ctl::Checkbox::Checked);

    // A combo box with ColumnCount 3 and two column records.
    auto combo = Make<Ctl::ComboBox>(KindComboBox);
    for (int i = 0; i < 2; ++i)
        combo->GetColumns()->Insert(MakeShared<Ctl::Column>());
    combo->GetColumns()->Item(0)->SetWidth(1000);
    combo->GetColumns()->Item(1)->SetWidth(500);
    Bytes bytes = ControlBytes(*combo);
    auto fresh = Make<Ctl::ComboBox>(KindComboBox);
    // Raise ColumnCount (bit 13) from 2 to 3 in the written record.
    Record record;
    {
        RecordReader in(bytes);
        // One flag field is enough, since the record is read here only for its mask. Has(13) then
        // confirms that ColumnCount was written before its bytes are searched for and changed.
        static constexpr FieldSpec none[] = {{0, FieldKind::Flag}};
        in.ReadRecord(none, record, true);
    }
    ASSERT_TRUE(record.Has(13));
    const Bytes two{2, 0, 2, 0}; // ColumnCount 2, then the column-record count 2
    auto at = std::search(bytes.begin(), bytes.end(), two.begin(), two.end());
    ASSERT_NE(at, bytes.end());
    // Only the low byte of the little-endian ColumnCount changes, and the record count behind it
    // stays 2. The third column therefore has no stored width and must come back as -1, while the
    // first two keep 1000 and 500.
    at[0] = 3;
    ReadInto(bytes, *fresh);
    ASSERT_EQ(fresh->GetColumns()->Count(), 3u);
    EXPECT_EQ(fresh->GetColumns()->Item(0)->Width(), 1000);
    EXPECT_EQ(fresh->GetColumns()->Item(1)->Width(), 500);
    EXPECT_EQ(fresh->GetColumns()->Item(2)->Width(), -1);

    // A scroll bar whose orientation is automatic (-1) is vertical.
    Bytes scroll{0x00, 0x02, 8, 0, 0x00, 0x20, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    auto bar = Make<Ctl::Scrollbar>(KindScrollBar);
    // The bar starts horizontal, so only the record can make it vertical. Its mask 0x2000 has just
    // bit 13 set, followed by the four bytes of -1.
    bar->SetVertical(false);
    ReadInto(scroll, *bar);
    EXPECT_TRUE(bar->Vertical());

    // An ActiveX control of another class keeps exactly its bytes.
    auto other = Make<Ctl::ActiveX>(KindActiveX);
    const Bytes opaque{9, 8, 7, 6, 5};
    Record site;
    // Field 5 of the site is the byte length of the control's data. The input has seven bytes, and
    // the last two must stay unread because in a real stream they would belong to the next
    // control.
    site.SetValue(5, 5);
    ReadInto(Bytes{9, 8, 7, 6, 5, 4, 3}, *other, site);
    EXPECT_EQ(other->PersistedData(), opaque);
    EXPECT_EQ(ControlBytes(*other), opaque);

    // Paragraph alignment 3 (centre) is TextAlign 2 and is written back as 3.
    auto text = Make<Ctl::TextBox>(KindTextBox);
    text->SetTextAlign(2);
    const Bytes written = ControlBytes(*text);
    auto back = Make<Ctl::TextBox>(KindTextBox);
    ReadInto(written, *back);
    EXPECT_EQ(back->TextAlign(), 2);
    RecordReader in(written);
    Record morph;
    static constexpr FieldSpec none[] = {{31, FieldKind::Flag}};
    in.ReadRecord(none, morph, true); // skipped by its size
    // The text properties follow the first record without a gap, so this works only if ReadRecord
    // leaves the reader exactly at that record's end. Field 6 is the paragraph alignment.
    EXPECT_EQ(ReadTextProps(in).record.Value(6), 3u);
}

// Forms keep their order through a save and a load, and saving a loaded
// project again gives the same bytes as the save it was loaded from.
TEST_F(FormStorage, FormsKeepTheirOrderAndASecondSaveGivesTheSameBytes)
{
    SharedPtr<Book> book = NewBook({u"Sheet1"});
    // The names are not in alphabetical order, so sorting them anywhere on the way would show in
    // the result.
    for (const char16_t* name : {u"Zeta", u"Alpha", u"Mid"}) {
        Vba::Form& form = AddForm(*book, name);
        auto label = Make<Ctl::Label>(KindLabel);
        label->SetCaption(name);
        form.Insert(label);
    }
    const ComUtils::Storage first = NewStorage();
    VbStg::Save::Project(first, *book);
    SharedPtr<Book> loaded = NewBook({u"Sheet1"});
    ASSERT_TRUE(VbStg::Load::Project(first, *loaded));
    std::vector<std::u16string> order;
    for (const SharedPtr<Vba::Form>& form : loaded->GetProject().Forms())
        order.push_back(form->ClassName());
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Zeta", u"Alpha", u"Mid"}));

    // The first save comes from a book built by hand and serves only as the source of the first
    // load. The comparison is between the second and third saves, which both come from loaded
    // books.
    const ComUtils::Storage second = NewStorage();
    VbStg::Save::Project(second, *loaded);
    SharedPtr<Book> again = NewBook({u"Sheet1"});
    ASSERT_TRUE(VbStg::Load::Project(second, *again));
    const ComUtils::Storage third = NewStorage();
    VbStg::Save::Project(third, *again);
    for (const char16_t* stream : {u"PROJECT", u"PROJECTwm", u"VBA/dir", u"VBA/Zeta", u"VBA/Alpha", u"Zeta/\u0003VBFrame",
                                   u"Zeta/f", u"Zeta/o", u"Alpha/f", u"Mid/f"})
        EXPECT_EQ(StreamBytes(third, stream), StreamBytes(second, stream)) << Utils::ToUtf8(stream);
}

TEST_F(FormStorage, DesignerTextAndStorages)
{
    SharedPtr<Book> book = NewBook({});
    Vba::Form& form = AddForm(*book, u"OrderForm");
    auto frame = Make<Ctl::Frame>(KindFrame);
    frame->SetName(u"Details");
    form.Insert(frame);
    // The ID names the frame's storage, padded to two digits, which is why its records are looked
    // for under "i05" below.
    frame->SetID(5);
    auto inner = Make<Ctl::Label>(KindLabel);
    inner->SetCaption(u"Inside");
    frame->Insert(inner);

    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *book);
    const std::string text = Text(StreamBytes(storage, u"OrderForm/\u0003VBFrame"));
    EXPECT_EQ(text, "VERSION 5.00\r\n"
                    "Begin {C62A69F0-16DC-11CE-9E98-00AA00574A4F} OrderForm \r\n"
                    "   Caption        =   \"Order entry\"   \r\n"
                    "   StartUpPosition =   1  'CenterOwner   \r\n"
                    "End\r\n");
    EXPECT_FALSE(StreamBytes(storage, u"OrderForm/i05/f").empty());
    EXPECT_NE(Text(StreamBytes(storage, u"PROJECT")).find("BaseClass=OrderForm\r\n"), std::string::npos);

    SharedPtr<Book> loaded = NewBook({});
    ASSERT_TRUE(VbStg::Load::Project(storage, *loaded));
    // A load may succeed in part and still return true, so completeness is checked separately,
    // with the console text shown on failure.
    EXPECT_FALSE(loaded->GetProject().Incomplete()) << Utils::ToUtf8(loaded->GetConsole().Text());
    ASSERT_EQ(loaded->GetProject().Forms().Count(), 1u);
    const Vba::Form& back = *loaded->GetProject().Forms().Item(0);
    EXPECT_EQ(back.ClassName(), u"OrderForm");
    // Caption() gives the text without its quotes, while the designer value keeps them. The
    // start-up position is the number ahead of the remark in "1  'CenterOwner".
    EXPECT_EQ(back.Caption(), u"Order entry");
    EXPECT_EQ(back.DesignerProperties().values.at(u"Caption"), u"\"Order entry\"");
    EXPECT_EQ(back.StartUpPosition(), 1);
    EXPECT_NE(back.Module(), nullptr);
    ASSERT_EQ(back.Count(), 1u);
    const auto* frameBack = dynamic_cast<const Vba::ControlContainer*>(back.Item(0).Get());
    ASSERT_NE(frameBack, nullptr);
    ASSERT_EQ(frameBack->Count(), 1u);
    EXPECT_EQ(dynamic_cast<const Ctl::Label*>(frameBack->Item(0).Get())->Caption(), u"Inside");

    // Another designer's storage is no form.
    const ComUtils::Storage other = NewStorage();
    VbStg::Save::Project(other, *book);
    const std::string foreign = "VERSION 5.00\r\nBegin {00000000-1111-2222-3333-444444444444} OrderForm \r\nEnd\r\n";
    // Only the designer text is replaced and the form's record streams stay intact, so the class
    // identifier in the Begin line alone must keep the form from being made.
    ReplaceStream(other, u"OrderForm/\u0003VBFrame", Bytes(foreign.begin(), foreign.end()));
    SharedPtr<Book> none = NewBook({});
    // The result is not checked, because the test asks only that no form appears.
    VbStg::Load::Project(other, *none);
    EXPECT_TRUE(none->GetProject().Forms().Empty());
}

TEST_F(FormStorage, RoundTripOfAFormWithEveryKindAndNesting)
{
    SharedPtr<Book> book = NewBook({u"Sheet1"});
    // The order of the inserts fixes the indexes used after the load: label 0, text box 1, button
    // 2, check box 3, option buttons 4 and 5, combo box 6, frame 7 and ActiveX control 8. A
    // control added in between shifts the checks behind it.
    Vba::Form& form = AddForm(*book, u"Entry");
    auto label = Make<Ctl::Label>(KindLabel);
    label->SetName(u"lblName");
    label->SetCaption(u"Name:");
    label->SetPosition(100, 200);
    label->SetSize(800, 250);
    form.Insert(label);
    auto text = Make<Ctl::TextBox>(KindTextBox);
    text->SetName(u"txtName");
    text->SetText(u"Ann");
    text->SetBackColor(0x00CCFF);
    form.Insert(text);
    auto button = Make<Ctl::Button>(KindCommandButton);
    button->SetName(u"cmdOk");
    button->SetCaption(u"OK");
    button->SetDefault(true);
    button->GetFont()->SetName(u"Tahoma");
    button->GetFont()->SetHeight(9);
    form.Insert(button);
    auto box = Make<Ctl::Checkbox>(KindCheckBox);
    box->SetName(u"chkRush");
    box->SetCaption(u"Rush");
    box->SetState(Ctl::Checkbox::Checked);
    form.Insert(box);
    for (const char16_t* name : {u"optA", u"optB"}) {
        auto option = Make<Ctl::OptionButton>(KindOptionButton);
        option->SetName(name);
        option->SetCaption(name);
        option->SetGroupName(u"Choice");
        form.Insert(option);
    }
    auto combo = Make<Ctl::ComboBox>(KindComboBox);
    combo->SetName(u"cboItem");
    for (int i = 0; i < 2; ++i)
        combo->GetColumns()->Insert(MakeShared<Ctl::Column>());
    combo->GetColumns()->Item(0)->SetWidth(700);
    form.Insert(combo);
    auto frame = Make<Ctl::Frame>(KindFrame);
    frame->SetName(u"fraMore");
    frame->SetCaption(u"More");
    form.Insert(frame);
    auto spin = Make<Ctl::SpinButton>(KindSpinButton);
    spin->SetName(u"spnCount");
    spin->SetMax(10);
    frame->Insert(spin);
    auto pages = Make<Ctl::MultiPage>(KindMultiPage);
    pages->SetName(u"mpgSteps");
    pages->SetSize(2000, 1500);
    frame->Insert(pages);
    for (const char16_t* caption : {u"First", u"Second"}) {
        auto page = Make<Ctl::UserForm>(KindUserForm);
        page->SetName(std::u16string(u"pg") + caption);
        page->SetCaption(caption);
        pages->Insert(page);
        auto note = Make<Ctl::Label>(KindLabel);
        note->SetName(std::u16string(u"lbl") + caption);
        note->SetCaption(caption);
        page->Insert(note);
    }
    // Index 1 is the second page, so it is set once both pages are in.
    pages->SetSelectedIndex(1);
    auto activeX = Make<Ctl::ActiveX>(KindActiveX);
    activeX->SetName(u"Calendar1");
    Ctl::ActiveXClassInfo info;
    info.classId = Utils::Guid(0x8E27C92B, 0x1264, 0x101C, 0x8A, 0x2F, 0x04, 0x02, 0x24, 0x00, 0x9C, 0x02);
    activeX->SetClassInfo(info);
    activeX->SetPersistedData({0x10, 0x20, 0x30, 0x40, 0x50});
    form.Insert(activeX);

    const ComUtils::Storage first = NewStorage();
    VbStg::Save::Project(first, *book);
    // Frame > MultiPage > pages, each in its own "i" storage; "x" holds three
    // page records and the MultiPage record with the two page IDs.
    const auto id = [](const Vba::Control& control) {
        // IDs below 10 get a leading zero: 7 gives i07 and 12 gives i12. The digits are ASCII, so
        // they can be copied into UTF-16 one by one.
        const std::string digits = std::to_string(control.ID());
        return std::u16string(u"i") + (control.ID() < 10 ? u"0" : u"") + std::u16string(digits.begin(), digits.end());
    };
    const std::u16string pagesPath = u"Entry/" + id(*frame) + u"/" + id(*pages);
    const Bytes x = StreamBytes(first, pagesPath + u"/x");
    // An empty page record takes 8 bytes: version, size and a zero mask. Two pages need three of
    // them because a blank one comes first. With 12 bytes for the MultiPage record and 4 for each
    // page ID, the stream has 44 bytes.
    EXPECT_EQ(x.size(), 3 * 8 + 12 + 2 * 4u);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_FALSE(StreamBytes(first, pagesPath + u"/" + id(*pages->Item(i)) + u"/f").empty());

    SharedPtr<Book> loaded = NewBook({u"Sheet1"});
    ASSERT_TRUE(VbStg::Load::Project(first, *loaded));
    EXPECT_FALSE(loaded->GetProject().Incomplete()) << Utils::ToUtf8(loaded->GetConsole().Text());
    const ComUtils::Storage second = NewStorage();
    VbStg::Save::Project(second, *loaded);
    // Comparing every stream also catches lost properties that none of the checks below look at.
    EXPECT_EQ(AllStreams(second), AllStreams(first));

    const Vba::Form& back = *loaded->GetProject().Forms().Item(0);
    // The loop uses one index on both forms, so a different count has to end the test here.
    ASSERT_EQ(back.Count(), form.Count());
    for (unsigned i = 0; i < form.Count(); ++i) {
        const Vba::Control& a = *form.Item(i);
        const Vba::Control& b = *back.Item(i);
        SCOPED_TRACE(Utils::ToUtf8(a.Name()));
        EXPECT_EQ(b.Name(), a.Name());
        EXPECT_EQ(b.Kind(), a.Kind());
        EXPECT_EQ(b.Left(), a.Left());
        EXPECT_EQ(b.Top(), a.Top());
        EXPECT_EQ(b.Width(), a.Width());
        // Kinds without a caption give null here and skip the check.
        if (const auto* captioned = dynamic_cast<const Ctl::ControlWithCaption*>(&a)) {
            EXPECT_EQ(dynamic_cast<const Ctl::ControlWithCaption*>(&b)->Caption(), captioned->Caption());
        }
    }
    EXPECT_EQ(dynamic_cast<const Ctl::TextBox*>(back.Item(1).Get())->Text(), u"Ann");
    EXPECT_EQ(back.Item(1)->BackColor(), 0x00CCFFu);
    EXPECT_TRUE(dynamic_cast<const Ctl::Button*>(back.Item(2).Get())->Default());
    EXPECT_EQ(back.Item(2)->GetFont()->Name(), u"Tahoma");
    EXPECT_EQ(back.Item(2)->GetFont()->Height(), 9);
    EXPECT_EQ(dynamic_cast<const Ctl::Checkbox*>(back.Item(3).Get())->State(), Ctl::Checkbox::Checked);
    EXPECT_EQ(dynamic_cast<const Ctl::OptionButton*>(back.Item(5).Get())->GroupName(), u"Choice");
    EXPECT_EQ(dynamic_cast<const Ctl::ComboBox*>(back.Item(6).Get())->GetColumns()->Count(), 2u);
    EXPECT_EQ(dynamic_cast<const Ctl::ActiveX*>(back.Item(8).Get())->PersistedData(),
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50}));
    const auto* frameBack = dynamic_cast<const Vba::ControlContainer*>(back.Item(7).Get());
    ASSERT_NE(frameBack, nullptr);
    ASSERT_EQ(frameBack->Count(), 2u);
    EXPECT_EQ(dynamic_cast<const Ctl::SpinButton*>(frameBack->Item(0).Get())->Max(), 10u);
    const auto* pagesBack = dynamic_cast<const Ctl::MultiPage*>(frameBack->Item(1).Get());
    ASSERT_NE(pagesBack, nullptr);
    ASSERT_EQ(pagesBack->Count(), 2u);
    EXPECT_EQ(pagesBack->SelectedIndex(), 1u);
    EXPECT_EQ(pagesBack->Width(), 2000);
    const auto* page = dynamic_cast<const Ctl::UserForm*>(pagesBack->Item(1).Get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), u"Second");
    EXPECT_EQ(page->Name(), u"pgSecond");
    ASSERT_EQ(page->Count(), 1u);
    EXPECT_EQ(dynamic_cast<const Ctl::Label*>(page->Item(0).Get())->Caption(), u"Second");
}

TEST_F(FormStorage, StoredDesignExtenderAndDrawBufferComeBackAsRead)
{
    // A frame's form record made by hand: BooleanProperties with "no class
    // table" and "design extender persisted", DrawBuffer 32000, no sites,
    // then an extender carrying every property, its flags at their default.
    const Bytes extender{0x00, 0x02, 0x14, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x5F, 0x01, 0x00, 0x78, 0x00,
                         0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00};
    // Size 12 is the mask and two values. Mask 0x08000040 has bits 6 and 27, for the flags
    // 0x0000C004 and for 0x7D00, which is 32000. With no class table announced, the eight zero
    // bytes are read at once as the site count and its byte count.
    Bytes stream{0x00, 0x04, 0x0C, 0x00, 0x40, 0x00, 0x00, 0x08, 0x04, 0xC0, 0x00, 0x00,
                 0x00, 0x7D, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    // The extender's mask 0x1F names five properties: the flags, grids of 120 (0x78) and 60
    // (0x3C), and the click modes 1 and 2. Two zero bytes fill the last group of four, for a size
    // of 20.
    stream.insert(stream.end(), extender.begin(), extender.end());

    CFormControlData data;
    ASSERT_TRUE(ReadFormControl(stream, data, 1252));
    auto frame = Make<Ctl::Frame>(KindFrame);
    ApplyFormControl(data, *frame);
    EXPECT_EQ(frame->DrawBuffer(), 32000u);
    const Vba::DesignExtender* read = frame->GetDesignExtender();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->bitFlags, 0x00015F55u);
    EXPECT_EQ(read->gridX, 120u);
    EXPECT_EQ(read->gridY, 60u);
    EXPECT_EQ(read->clickControlMode, 1);
    EXPECT_EQ(read->doubleClickControlMode, 2);

    // A copy of the frame has its own extender.
    const SharedPtr<Vba::Control> copy = SharedPtr<Vba::Control>::Adopt(frame->Clone());
    const auto* copied = dynamic_cast<const Vba::ControlContainer*>(copy.Get());
    ASSERT_NE(copied->GetDesignExtender(), nullptr);
    // The copy must not share the extender, or a change to one frame's grid would change the
    // other's.
    EXPECT_NE(copied->GetDesignExtender(), read);
    EXPECT_EQ(copied->GetDesignExtender()->gridY, 60u);
    EXPECT_EQ(copied->DrawBuffer(), 32000u);

    const CFormControlData built = BuildFormControl(*frame, nullptr);
    EXPECT_EQ(built.record.Value(27), 32000u);
    EXPECT_TRUE(built.Booleans() & CFormControlData::HasDesignExtender);
    const Bytes written = WriteFormControl(built, 1252);
    ASSERT_GE(written.size(), extender.size());
    // The extender ends the stream, so the tail is enough to compare. Its flags come back although
    // they are at their default, because the mask that was read decides what is written.
    EXPECT_EQ(Bytes(written.end() - static_cast<std::ptrdiff_t>(extender.size()), written.end()), extender);

    // Without a stored mask (an extender made here) only what differs from
    // the defaults is written.
    Vba::DesignExtender made;
    made.gridX = 120;
    frame->SetDesignExtender(&made);
    const Bytes madeBytes = WriteFormControl(BuildFormControl(*frame, nullptr), 1252);
    // Only gridX differs, so the mask is 0x02 and the size 8: four bytes of mask and four for the
    // value 120.
    const Bytes expected{0x00, 0x02, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(madeBytes.end() - static_cast<std::ptrdiff_t>(expected.size()), madeBytes.end()), expected);
    // Without an extender the flag has to go too, since it tells a reader to expect one behind the
    // sites.
    frame->SetDesignExtender(nullptr);
    EXPECT_FALSE(BuildFormControl(*frame, nullptr).Booleans() & CFormControlData::HasDesignExtender);
}

TEST_F(FormStorage, PageTransitionsExtendersAndDrawBufferSurviveTheProject)
{
    SharedPtr<Book> book = NewBook({});
    Vba::Form& form = AddForm(*book, u"Wizard");
    Vba::DesignExtender grid;
    grid.gridX = 90;
    grid.gridY = 45;
    grid.clickControlMode = 3;
    form.SetDesignExtender(&grid);
    form.LoadDrawBuffer(16000);
    auto pages = Make<Ctl::MultiPage>(KindMultiPage);
    pages->SetName(u"mpgSteps");
    form.Insert(pages);
    for (const char16_t* name : {u"pgOne", u"pgTwo", u"pgThree"}) {
        auto page = Make<Ctl::UserForm>(KindUserForm);
        page->SetName(name);
        pages->Insert(page);
    }
    auto* first = dynamic_cast<Ctl::UserForm*>(pages->Item(0).Get());
    first->SetTransitionEffect(5);
    first->SetTransitionPeriod(250);
    // A period of 0 is a stored value and not the same as none. The third page must keep the 0,
    // while the second, left alone, must keep nothing.
    dynamic_cast<Ctl::UserForm*>(pages->Item(2).Get())->SetTransitionPeriod(0);

    const ComUtils::Storage saved = NewStorage();
    VbStg::Save::Project(saved, *book);
    const std::string pagesId = std::to_string(pages->ID());
    const Bytes x = StreamBytes(saved, u"Wizard/i" + std::u16string(pagesId.size() < 2 ? u"0" : u"") +
                                           std::u16string(pagesId.begin(), pagesId.end()) + u"/x");
    // The blank record, then the pages: both values, none, a period of 0.
    const Bytes pageRecords{0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x02, 0x0C, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00,
                            0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x02, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The first page has mask 0x06 with 5 and 250 (0xFA) in 12 bytes, the second an empty mask,
    // the third mask 0x04 with its 0 in 8 bytes. Only the front is compared, as the MultiPage
    // record follows.
    ASSERT_GE(x.size(), pageRecords.size());
    EXPECT_EQ(Bytes(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(pageRecords.size())), pageRecords);

    SharedPtr<Book> loaded = NewBook({});
    ASSERT_TRUE(VbStg::Load::Project(saved, *loaded));
    EXPECT_FALSE(loaded->GetProject().Incomplete()) << Utils::ToUtf8(loaded->GetConsole().Text());
    const Vba::Form& back = *loaded->GetProject().Forms().Item(0);
    EXPECT_EQ(back.DrawBuffer(), 16000u);
    ASSERT_NE(back.GetDesignExtender(), nullptr);
    EXPECT_EQ(back.GetDesignExtender()->gridX, 90u);
    EXPECT_EQ(back.GetDesignExtender()->gridY, 45u);
    EXPECT_EQ(back.GetDesignExtender()->clickControlMode, 3);
    // The test never set these flags, so the default has to be there after the load whether or not
    // it was written.
    EXPECT_EQ(back.GetDesignExtender()->bitFlags, 0x00015F55u);
    const auto* pagesBack = dynamic_cast<const Ctl::MultiPage*>(back.Item(0).Get());
    ASSERT_NE(pagesBack, nullptr);
    ASSERT_EQ(pagesBack->Count(), 3u);
    // Both values stay optional in the pair, which lets the checks below tell an absent period
    // from one of 0.
    const auto transition = [&](unsigned i) {
        const auto* page = dynamic_cast<const Ctl::UserForm*>(pagesBack->Item(i).Get());
        return std::pair(page->TransitionEffect(), page->TransitionPeriod());
    };
    EXPECT_EQ(transition(0), std::pair(std::optional<std::uint32_t>(5), std::optional<std::uint32_t>(250)));
    EXPECT_EQ(transition(1), std::pair(std::optional<std::uint32_t>(), std::optional<std::uint32_t>()));
    EXPECT_EQ(transition(2), std::pair(std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0)));

    const ComUtils::Storage again = NewStorage();
    VbStg::Save::Project(again, *loaded);
    // Saving the loaded book must repeat every stream, so the absent values may not have turned
    // into written defaults.
    EXPECT_EQ(AllStreams(again), AllStreams(saved));
}

// The book's file operations catch the one load and save error type.
static_assert(std::is_base_of_v<Serialization::CException, VbStg::SaveError>);
