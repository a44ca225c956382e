/*
 * Turns the stored binary records of form controls into live control objects and back. Reading
 * starts in ReadControl, which picks a reader by control kind; that reader pulls the record, its
 * pictures and its text properties from the stream in stored order, then copies the fields that
 * are present onto the control. Writing starts in WriteControl and runs the other way, mostly
 * leaving out values equal to a default. Both directions share the field tables below, and the
 * bare numbers passed to Has, Value and SetIfNot are mask bits from those tables, so a bit must
 * change in table, reader and writer together.
 */
#include "model/vba/Buttons.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/Font.h"
#include "model/vba/ListModel.h"
#include "model/vba/ListParts.h"
#include "model/vba/OtherControls.h"
#include "model/vba/TabStrip.h"
#include "storage/vbaproject/FormControl.h"

namespace VbStg::Forms {

namespace control_records_detail {

using namespace Spreadsheet::Vba;

// Each entry pairs a mask bit with the kind of data stored for it. A Placeholder holds no picture
// itself: when its bit is set, the picture follows after the record. Here 7 announces the picture
// and 10 the mouse icon.
constexpr FieldSpec CommandButtonFields[] = {
    {0, FieldKind::U32}, {1, FieldKind::U32}, {2, FieldKind::U32}, {3, FieldKind::Text},
    {4, FieldKind::U32}, {5, FieldKind::Pair}, {6, FieldKind::U8},  {7, FieldKind::Placeholder},
    {8, FieldKind::U16}, {9, FieldKind::Flag}, {10, FieldKind::Placeholder},
};

// The first seven entries match the command button's, then the two part ways: bit 7 is a plain
// number here, while the picture moves to 10 and the mouse icon to 12. ParseCaptioned and
// ReadCaptioned choose their bits by the label flag for this reason.
constexpr FieldSpec LabelFields[] = {
    {0, FieldKind::U32}, {1, FieldKind::U32},  {2, FieldKind::U32}, {3, FieldKind::Text},
    {4, FieldKind::U32}, {5, FieldKind::Pair}, {6, FieldKind::U8},  {7, FieldKind::U32},
    {8, FieldKind::U16}, {9, FieldKind::U16},  {10, FieldKind::Placeholder}, {11, FieldKind::U16},
    {12, FieldKind::Placeholder},
};

// The table starts at bit 2. Bit 10 announces the picture, 14 the mouse icon, 9 holds the size and
// 7 the size mode.
constexpr FieldSpec ImageFields[] = {
    {2, FieldKind::Flag}, {3, FieldKind::U32}, {4, FieldKind::U32},  {5, FieldKind::U8},
    {6, FieldKind::U8},   {7, FieldKind::U8},  {8, FieldKind::U8},   {9, FieldKind::Pair},
    {10, FieldKind::Placeholder}, {11, FieldKind::U8}, {12, FieldKind::Flag}, {13, FieldKind::U32},
    {14, FieldKind::Placeholder},
};

// Bit 8 has no entry. Bit 16 announces a picture that follows the record, which ReadScrollBar has
// to step over.
constexpr FieldSpec ScrollBarFields[] = {
    {0, FieldKind::U32},  {1, FieldKind::U32},  {2, FieldKind::U32},  {3, FieldKind::Pair},
    {4, FieldKind::U8},   {5, FieldKind::U32},  {6, FieldKind::U32},  {7, FieldKind::U32},
    {9, FieldKind::U32},  {10, FieldKind::U32}, {11, FieldKind::U32}, {12, FieldKind::U32},
    {13, FieldKind::U32}, {14, FieldKind::U32}, {15, FieldKind::U32}, {16, FieldKind::Placeholder},
};

// The numbering differs from the scroll bar's: the small change sits at 10 instead of 11, and the
// picture placeholder at 13 instead of 16. Bits taken from one table must not be reused with the
// other.
constexpr FieldSpec SpinButtonFields[] = {
    {0, FieldKind::U32},  {1, FieldKind::U32},  {2, FieldKind::U32},  {3, FieldKind::Pair},
    {5, FieldKind::U32},  {6, FieldKind::U32},  {7, FieldKind::U32},  {8, FieldKind::U32},
    {9, FieldKind::U32},  {10, FieldKind::U32}, {11, FieldKind::U32}, {12, FieldKind::U32},
    {13, FieldKind::Placeholder}, {14, FieldKind::U8},
};

// One table serves text boxes, list boxes, combo boxes, the choice buttons and RefEdit; which
// fields matter depends on the kind. Bits 19 and 30 have no entry. The table runs up to bit 32,
// one more than a 32-bit mask can hold, and both the reader and the writer pass an extra true for
// this record.
constexpr FieldSpec MorphDataFields[] = {
    {0, FieldKind::U32},  {1, FieldKind::U32},  {2, FieldKind::U32},  {3, FieldKind::U32},
    {4, FieldKind::U8},   {5, FieldKind::U8},   {6, FieldKind::U8},   {7, FieldKind::U8},
    {8, FieldKind::Pair}, {9, FieldKind::U16},  {10, FieldKind::U32}, {11, FieldKind::U16},
    {12, FieldKind::U16}, {13, FieldKind::U16}, {14, FieldKind::U16}, {15, FieldKind::U16},
    {16, FieldKind::U8},  {17, FieldKind::U8},  {18, FieldKind::U8},  {20, FieldKind::U8},
    {21, FieldKind::U8},  {22, FieldKind::Text}, {23, FieldKind::Text}, {24, FieldKind::U32},
    {25, FieldKind::U32}, {26, FieldKind::U32}, {27, FieldKind::Placeholder}, {28, FieldKind::Placeholder},
    {29, FieldKind::U16}, {31, FieldKind::Flag}, {32, FieldKind::Text},
};

// One such small record follows the text properties for each column counted by MorphData field 15.
// Its single field is the column width.
constexpr FieldSpec ColumnFields[] = {{0, FieldKind::U32}};

// Bits 5, 15, 17, 21 and 23 hold byte sizes, not values: each gives the length of a string array
// stored within the record. Bit 22 holds the number of tab flags that come after the text
// properties, and 24 announces the mouse icon.
constexpr FieldSpec TabStripFields[] = {
    {0, FieldKind::U32},  {1, FieldKind::U32},  {2, FieldKind::U32},  {4, FieldKind::Pair},
    {5, FieldKind::U32},  {6, FieldKind::U8},   {8, FieldKind::U32},  {9, FieldKind::U32},
    {10, FieldKind::Flag}, {11, FieldKind::U32}, {12, FieldKind::U32}, {13, FieldKind::Flag},
    {15, FieldKind::U32}, {17, FieldKind::U32}, {18, FieldKind::U32}, {19, FieldKind::Flag},
    {20, FieldKind::U32}, {21, FieldKind::U32}, {22, FieldKind::U32}, {23, FieldKind::U32},
    {24, FieldKind::Placeholder},
};

// The string arrays of a TabStrip record by the mask bit of their size.
constexpr std::uint8_t CaptionsBit = 5, TipsBit = 15, NamesBit = 17, TagsBit = 21, AcceleratorsBit = 23;

// Maps a size bit to the strings it measures. Any bit other than the four named ones yields the
// accelerators, so callers must pass a value from ArrayBits; the result is never null and points
// into the strip passed in.
std::vector<std::u16string>* ArrayOf(TabStripRecord& strip, std::uint8_t bit)
{
    switch (bit) {
    case CaptionsBit: return &strip.captions;
    case TipsBit: return &strip.tips;
    case NamesBit: return &strip.names;
    case TagsBit: return &strip.tags;
    default: return &strip.accelerators;
    }
}

// The order in which the arrays lie in the stream, by rising mask bit. ReadTabStrip and
// WriteTabStrip both walk this list, so reordering it would mix up captions, tips and the rest.
constexpr std::uint8_t ArrayBits[] = {CaptionsBit, TipsBit, NamesBit, TagsBit, AcceleratorsBit};

// Computes the size that WriteTabStrip stores for an array, before the strings are written. It
// must agree with the bytes emitted there: a four-byte count, the text, then padding to a multiple
// of four. A text with a count of 5 takes 4 + 8 = 12 bytes. The count's top bit is a flag and is
// masked off first; an empty array gives 0.
std::uint32_t ArrayBytes(const std::vector<std::u16string>& strings)
{
    std::uint32_t bytes = 0;
    // Rounding up by adding 3 and clearing the two low bits leaves multiples of four unchanged: 8
    // stays 8, while 9 becomes 12.
    for (const std::u16string& text : strings)
        bytes += 4 + (((TextCount(text) & 0x7FFFFFFFu) + 3) & ~3u);
    return bytes;
}

// The RefEdit class, whose data are a MorphData record:
// {00024512-0000-0000-C000-000000000046}.
constexpr Utils::Guid RefEditClass(0x00024512, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

// Relies on the numeric order of the kind constants, so a kind added between KindTextBox and
// KindToggleButton, or above KindActiveX, is treated as an edit kind as well.
bool IsEditKind(std::int32_t kind) { return (kind >= KindTextBox && kind <= KindToggleButton) || kind >= KindActiveX; }
bool IsButtonGroupKind(std::int32_t kind)
{
    return kind == KindImage || kind == KindSpinButton || kind == KindCommandButton || kind == KindTabStrip ||
           kind == KindScrollBar;
}

// The values a MorphData record of the kind has before reading or building.
struct MorphDefaults {
    // The fallbacks for MorphData fields 0 (bits), 1 (back), 2 (fore) and 25 (border). The writer
    // leaves out a field that equals its fallback. The reader uses just the bits from here; an
    // absent colour leaves the control's own colour alone.
    std::uint32_t bits, back, fore, border;
};

// Starts from the values for kinds in neither group, then replaces them by group. For edit kinds
// the bits 0x2C80081B have 1, 3, 11, 23, 26, 27 and 29 set, which ReadMorphData takes as enabled,
// opaque back style, integral height, word wrap, selection margin, automatic word selection and
// hidden selection, along with bits 0 and 4, which it does not look at.
MorphDefaults MorphDefaultsFor(std::int32_t kind)
{
    MorphDefaults defaults{0x11, 0xFFFFFFFF, 0xFFFFFFFF, 0x80000012};
    if (IsEditKind(kind))
        defaults = {0x2C80081B, 0x80000005, 0x80000008, 0x80000012};
    else if (IsButtonGroupKind(kind))
        defaults = {0x1B, 0x8000000F, 0x80000012, 0x80000012};
    // Runs after the group defaults because it overrides one of them: kinds from KindTextBox to
    // KindComboBox get 0x80000006 as border colour, the other edit kinds keep 0x80000012.
    if (kind >= KindTextBox && kind <= KindComboBox)
        defaults.border = 0x80000006;
    return defaults;
}

// The position taken as the default by both WriteCaptioned and WriteMorphData; a control that has
// it gets no picture position field.
constexpr std::uint32_t DefaultPicturePosition = 0x00070001;

bool Bit(std::uint32_t bits, unsigned bit) { return (bits >> bit) & 1u; }
// The bit must be below 32, since a wider shift is undefined. For example, clearing bit 1 of 0x1B
// gives 0x19, and setting it again gives 0x1B back.
std::uint32_t WithBit(std::uint32_t bits, unsigned bit, bool on)
{
    return on ? bits | (1u << bit) : bits & ~(1u << bit);
}

// Null means the control is neither a combo box nor a list with columns, and callers must test for
// it. The pointer belongs to the control.
Controls::Columns* ColumnsOf(Control& control)
{
    if (auto* combo = dynamic_cast<Controls::ComboBox*>(&control))
        return combo->GetColumns();
    if (auto* list = dynamic_cast<Controls::ListData*>(&control))
        return list->GetColumns();
    return nullptr;
}

void ApplyTextProps(Control& control, const CFormFontText& font)
{
    if (control.GetFont())
        SetupFont(*control.GetFont(), font);
}

// A control without a font yields empty text properties instead of none, because the readers
// expect a text property block after the record whether or not there is a font.
CFormFontText TextPropsOf(const Control& control)
{
    return control.GetFont() ? BuildTextProps(*control.GetFont()) : CFormFontText{};
}

// Both bits are of the same type, so swapping them compiles without complaint. The foreground
// comes first in the argument list although its number varies: captioned records use 0 and 1,
// MorphData and TabStrip use 2 and 1. An absent colour leaves the control unchanged.
void SetColors(Control& control, const Record& record, std::uint8_t foreBit, std::uint8_t backBit)
{
    if (record.Has(backBit))
        control.SetBackColor(OleToRgb(record.Value(backBit)));
    if (record.Has(foreBit))
        control.SetForeColor(OleToRgb(record.Value(foreBit)));
}

// A colour must pass two tests to be stored: the control's set mask says it was assigned, and it
// differs from the default given. The bit order is the same as in SetColors, with the defaults
// again foreground first.
void PutColors(Record& record, const Control& control, std::uint8_t foreBit, std::uint8_t backBit, std::uint32_t fore,
               std::uint32_t back)
{
    if (control.SetMask() & SetMask_BackColor)
        record.SetIfNot(backBit, RgbToOle(control.BackColor(), control.Kind()), back);
    if (control.SetMask() & SetMask_ForeColor)
        record.SetIfNot(foreBit, RgbToOle(control.ForeColor(), control.Kind()), fore);
}

// Sizes are stored as a width and height pair in HIMETRIC, hundredths of a millimetre, and are
// converted to the model's unit here. PutSize does the reverse and stores the size without
// comparing it to a default.
void SetSizeFrom(Control& control, const Record& record, std::uint8_t bit)
{
    if (record.Has(bit)) {
        const auto [width, height] = record.Pair(bit);
        control.SetSize(HiMetricToModel(width), HiMetricToModel(height));
    }
}

void PutSize(Record& record, const Control& control, std::uint8_t bit)
{
    record.SetPair(bit, ModelToHiMetric(control.Width()), ModelToHiMetric(control.Height()));
}

// ---- Command buttons and labels.

ParsedRecord ParseCaptioned(RecordReader& in, bool label)
{
    // The order of the reads is the layout of the stream: record, picture, mouse icon, text
    // properties. Each part starts where the one before it ended, so a part must be read even if
    // its content goes unused, or what follows is misread.
    ParsedRecord parsed;
    const std::span<const FieldSpec> fields = label ? std::span<const FieldSpec>(LabelFields)
                                                    : std::span<const FieldSpec>(CommandButtonFields);
    in.ReadRecord(fields, parsed.record);
    if (parsed.record.Has(label ? 10 : 7))
        parsed.picture = ReadPicture(in);
    if (parsed.record.Has(label ? 12 : 10))
        parsed.mouseIcon = ReadPicture(in);
    parsed.font = ReadTextProps(in);
    return parsed;
}

// Same layout as the captioned controls, except that no text properties follow an image.
ParsedRecord ParseImage(RecordReader& in)
{
    ParsedRecord parsed;
    in.ReadRecord(ImageFields, parsed.record);
    if (parsed.record.Has(10))
        parsed.picture = ReadPicture(in);
    if (parsed.record.Has(14))
        parsed.mouseIcon = ReadPicture(in);
    return parsed;
}

ParsedRecord ParseMorphData(RecordReader& in)
{
    ParsedRecord parsed;
    // The last argument must match the one WriteMorphData passes to WriteRecord, or the two would
    // disagree on the layout.
    in.ReadRecord(MorphDataFields, parsed.record, true);
    // The picture comes before the mouse icon here.
    if (parsed.record.Has(28))
        parsed.picture = ReadPicture(in);
    if (parsed.record.Has(27))
        parsed.mouseIcon = ReadPicture(in);
    parsed.font = ReadTextProps(in);
    // Field 15 gives the number of column records. The count comes from the stream, so the loop
    // also stops once the input runs out and a count larger than the data cannot keep it going.
    for (unsigned i = 0, n = parsed.record.Value(15); i < n && !in.Exhausted(); ++i) {
        Record column;
        in.ReadRecord(ColumnFields, column);
        parsed.columns.push_back(std::move(column));
    }
    return parsed;
}


void ReadCaptioned(RecordReader& in, Control& control, bool label)
{
    ParsedRecord parsed = ParseCaptioned(in, label);
    const Record& record = parsed.record;
    const CFormFontText& font = parsed.font;
    const std::uint8_t pictureBit = label ? 10 : 7;
    std::vector<std::uint8_t>& picture = parsed.picture;
    SetColors(control, record, 0, 1);
    if (record.Has(3))
        if (auto* captioned = dynamic_cast<Controls::ControlWithCaption*>(&control))
            captioned->SetCaption(record.Text(3));
    SetSizeFrom(control, record, 5);
    // The picture is moved out of the parsed record, so it must not be used below this line.
    if (record.Has(pictureBit))
        control.SetPicture(std::move(picture));
    ApplyTextProps(control, font);
    // Alignment is not in the control's own record but in field 6 of the text properties, hence
    // the look into the font. WriteCaptioned stores it in the same place.
    if (font.record.Has(6))
        if (auto* aligned = dynamic_cast<Controls::ControlWithAlignment*>(&control))
            aligned->SetTextAlign(TextAlignFromParagraph(font.record.Value(6)));
    if (auto* button = dynamic_cast<Controls::Button*>(&control); button && record.Has(4))
        button->SetPicturePosition(record.Value(4));
    if (auto* text = dynamic_cast<Controls::Label*>(&control)) {
        if (record.Has(4))
            text->SetPicturePosition(record.Value(4));
        if (Bit(record.Value(2), 23))
            control.SetWordWrap(true);
    }
}

void WriteCaptioned(ByteWriter& out, const Control& control, bool label)
{
    Record record;
    const std::uint32_t defaultBits = label ? 0x0080001B : 0x1B;
    // An empty caption gets no field at all, so on reading the control keeps the caption it
    // already has.
    if (const auto* captioned = dynamic_cast<const Controls::ControlWithCaption*>(&control);
        captioned && !captioned->Caption().empty())
        record.SetText(3, captioned->Caption());
    PutSize(record, control, 5);
    PutColors(record, control, 0, 1, 0x80000012, 0x8000000F);
    std::uint32_t position = DefaultPicturePosition;
    if (const auto* button = dynamic_cast<const Controls::Button*>(&control))
        position = button->PicturePosition();
    if (const auto* text = dynamic_cast<const Controls::Label*>(&control))
        position = text->PicturePosition();
    record.SetIfNot(4, position, DefaultPicturePosition);
    // The value 0x0080001B already contains bit 23, so a wrapping label stores exactly that
    // number. ReadCaptioned tests the bit without supplying a fallback, so the field has to be
    // present for wrapping to be switched on.
    if (label && control.WordWrap())
        record.SetValue(2, defaultBits | (1u << 23));
    RecordWriter writer;
    writer.WriteRecord(label ? std::span<const FieldSpec>(LabelFields) : std::span<const FieldSpec>(CommandButtonFields),
                       record, 0, 2);
    out.Bytes(writer.Out().Buffer());
    // The alignment is added to the text properties after they are built from the font, and this
    // block goes out behind the record because ParseCaptioned reads it last.
    CFormFontText font = TextPropsOf(control);
    if (const auto* aligned = dynamic_cast<const Controls::ControlWithAlignment*>(&control))
        font.record.SetIfNot(6, ParagraphFromTextAlign(aligned->TextAlign()), 0);
    WriteTextProps(out, font);
}

// ---- Images, scroll bars and spin buttons.

void ReadImage(RecordReader& in, Control& control)
{
    ParsedRecord parsed = ParseImage(in);
    const Record& record = parsed.record;
    std::vector<std::uint8_t>& picture = parsed.picture;
    auto* image = dynamic_cast<Controls::ImageImpl*>(&control);
    if (record.Has(10)) {
        // The data is handed to the image first and moved into the control afterwards; in the
        // opposite order the image would receive an emptied vector.
        if (image)
            image->SetPictureData(picture);
        control.SetPicture(std::move(picture));
    }
    SetSizeFrom(control, record, 9);
    if (record.Has(7) && image)
        image->SetSizeMode(static_cast<std::uint8_t>(record.Value(7)));
}

void WriteImage(ByteWriter& out, const Control& control)
{
    Record record;
    const auto* image = dynamic_cast<const Controls::ImageImpl*>(&control);
    // The image's own data wins, and the picture held by the control is the fallback when the cast
    // fails or that data is empty.
    const std::vector<std::uint8_t>& picture = image && !image->PictureData().empty() ? image->PictureData()
                                                                                      : control.Picture();
    // The placeholder and the picture behind the record go together: 0xFFFF marks the field as
    // present, and ParseImage then expects a picture. Both depend on the same test, so a record
    // never announces a picture that is not written.
    if (!picture.empty())
        record.SetValue(10, 0xFFFF);
    PutSize(record, control, 9);
    RecordWriter writer;
    writer.WriteRecord(ImageFields, record, 0, 2);
    if (!picture.empty())
        WritePicture(writer.Out(), picture);
    out.Bytes(writer.Out().Buffer());
}

void ReadScrollBar(RecordReader& in, Control& control)
{
    Record record;
    in.ReadRecord(ScrollBarFields, record);
    // The picture is read and dropped, which moves the reader past it to whatever comes next in
    // the stream.
    if (record.Has(16))
        ReadPicture(in);
    // The record has been consumed by now, so a control of another class leaves the stream in the
    // right position but takes nothing from it, not even the size.
    auto* bar = dynamic_cast<Controls::Scrollbar*>(&control);
    if (!bar)
        return;
    if (record.Has(5))
        bar->SetMin(record.Value(5));
    if (record.Has(6))
        bar->SetMax(record.Value(6));
    if (record.Has(7))
        bar->SetScrollValue(record.Value(7));
    if (record.Has(11))
        bar->SetSmallChange(static_cast<std::int32_t>(record.Value(11)));
    if (record.Has(12))
        bar->SetLargeChange(static_cast<std::int32_t>(record.Value(12)));
    if (record.Has(14))
        bar->SetProportionalThumb(record.Value(14) != 0);
    // A stored 1 means horizontal; any other value that is present, such as 0, makes the bar
    // vertical.
    if (record.Has(13))
        bar->SetVertical(record.Value(13) != 1);
    SetSizeFrom(control, record, 3);
}

void WriteScrollBar(ByteWriter& out, const Control& control)
{
    Record record;
    if (const auto* bar = dynamic_cast<const Controls::Scrollbar*>(&control)) {
        record.SetValue(5, bar->Min());
        record.SetValue(6, bar->Max());
        record.SetValue(7, bar->ScrollValue());
        record.SetValue(11, static_cast<std::uint32_t>(bar->SmallChange()));
        record.SetValue(12, static_cast<std::uint32_t>(bar->LargeChange()));
        // True is stored with all 32 bits set and false as 0. The reader accepts any nonzero value
        // as true.
        record.SetValue(14, bar->ProportionalThumb() ? 0xFFFFFFFFu : 0u);
    }
    PutSize(record, control, 3);
    RecordWriter writer;
    writer.WriteRecord(ScrollBarFields, record, 0, 2);
    out.Bytes(writer.Out().Buffer());
}

void ReadSpinButton(RecordReader& in, Control& control)
{
    Record record;
    in.ReadRecord(SpinButtonFields, record);
    // As with the scroll bar, a picture is consumed without being kept, so that the reader ends up
    // behind it.
    if (record.Has(13))
        ReadPicture(in);
    if (auto* spin = dynamic_cast<Controls::SpinButton*>(&control)) {
        if (record.Has(5))
            spin->SetMin(record.Value(5));
        if (record.Has(6))
            spin->SetMax(record.Value(6));
        if (record.Has(10))
            spin->SetSmallChange(record.Value(10));
        if (record.Has(7))
            spin->SetSpinValue(record.Value(7));
    }
    SetSizeFrom(control, record, 3);
}

void WriteSpinButton(ByteWriter& out, const Control& control)
{
    Record record;
    if (const auto* spin = dynamic_cast<const Controls::SpinButton*>(&control)) {
        record.SetValue(5, spin->Min());
        record.SetValue(6, spin->Max());
        record.SetValue(7, spin->SpinValue());
        record.SetValue(10, spin->SmallChange());
    }
    PutSize(record, control, 3);
    RecordWriter writer;
    writer.WriteRecord(SpinButtonFields, record, 0, 2);
    out.Bytes(writer.Out().Buffer());
}

// ---- MorphData: text boxes, lists, combo boxes and the choice buttons.

std::int32_t KindOf(const Control& control)
{
    return dynamic_cast<const Controls::ActiveX*>(&control) ? KindActiveX : control.Kind();
}

// Brings the control's columns in line with the record: field 13 gives the number of columns, and
// the column records supply their widths. With a count of 3 and two column records, the list grows
// to three columns and the third keeps the width it was created with. Columns beyond the count are
// not removed.
void ApplyColumns(Control& control, const Record& record, const std::vector<Record>& columnInfo)
{
    Controls::Columns* columns = ColumnsOf(control);
    if (!columns)
        return;
    const unsigned count = record.Value(13);
    while (columns->Count() < count)
        columns->Insert(Spreadsheet::MakeShared<Controls::Column>());
    // Two limits are needed because the number of columns and the number of column records are
    // separate fields (13 and 15) and need not agree.
    for (unsigned i = 0; i < count && i < columnInfo.size(); ++i)
        if (columnInfo[i].Has(0))
            columns->Item(i)->SetWidth(HiMetricToModel(static_cast<std::int32_t>(columnInfo[i].Value(0))));
    columns->SetBoundColumn(static_cast<std::uint16_t>(record.Value(11, 1)));
    columns->SetTextColumn(static_cast<std::uint16_t>(record.Value(12, 0xFFFF)));
    // With field 0 absent the header flag comes from the defaults of the kind; none of those has
    // bit 10 set, so the header is off.
    columns->SetDisplayHeader(Bit(record.Value(0, MorphDefaultsFor(KindOf(control)).bits), 10));
}

// Parses the whole record first, then applies it in two passes: properties common to the kinds,
// then those of the classes the control can be cast to. The casts are independent tests, not a
// chain, so one control can pass through several of these blocks.
void ReadMorphData(RecordReader& in, Control& control)
{
    const std::int32_t kind = KindOf(control);
    const MorphDefaults defaults = MorphDefaultsFor(kind);
    ParsedRecord parsed = ParseMorphData(in);
    const Record& record = parsed.record;
    std::vector<std::uint8_t>& picture = parsed.picture;
    std::vector<std::uint8_t>& mouseIcon = parsed.mouseIcon;
    const CFormFontText& font = parsed.font;
    const std::vector<Record>& columnInfo = parsed.columns;

    SetColors(control, record, 2, 1);
    if (record.Has(25))
        control.SetBorderColor(OleToRgb(record.Value(25)));
    if (record.Has(4))
        control.SetBorderStyle(static_cast<std::uint8_t>(record.Value(4)));
    if (record.Has(6))
        control.SetDisplayStyle(static_cast<std::uint8_t>(record.Value(6)));
    if (record.Has(5))
        control.SetScrollBars(static_cast<std::uint8_t>(record.Value(5)));
    if (record.Has(7))
        control.SetMousePointer(static_cast<std::uint8_t>(record.Value(7)));
    // Unlike its neighbours this is set even when the field is absent, with 2 as the fallback.
    // WriteMorphData leaves out a special effect of 2, so the two numbers must stay the same.
    control.SetSpecialEffect(static_cast<std::uint8_t>(record.Value(26, 2)));
    if (record.Has(29))
        control.SetAccelerator(static_cast<char16_t>(record.Value(29)));
    if (record.Has(28))
        control.SetPicture(std::move(picture));
    if (record.Has(27))
        control.SetMouseIcon(std::move(mouseIcon));
    SetSizeFrom(control, record, 8);
    // An absent field 0 means the defaults of the kind, not zero, so the flags below are assigned
    // in either case. Taking zero instead would, for instance, disable every edit control stored
    // with default flags.
    const std::uint32_t bits = record.Value(0, defaults.bits);
    control.SetEnabled(Bit(bits, 1));
    control.SetLocked(Bit(bits, 2));
    control.SetBackStyle(Bit(bits, 3) ? 1 : 0);
    control.SetIntegralHeight(Bit(bits, 11));
    control.SetWordWrap(Bit(bits, 23));
    control.SetSelectionMargin(Bit(bits, 26));
    control.SetAutoWordSelect(Bit(bits, 27));
    control.SetHideSelection(Bit(bits, 29));
    // The mode occupies the four bits 15 to 18: bits of 0x00018000 give 3.
    control.SetIMEMode(static_cast<std::uint8_t>((bits >> 15) & 0xF));
    ApplyTextProps(control, font);

    // Field 22 carries the control's value as text: "0" or "1" for the choice buttons, the content
    // for a text box. Its presence is tested at each use, so an absent field does not reset the
    // state.
    const std::u16string value = record.Text(22);
    if (auto* choice = dynamic_cast<Controls::ChoiceButton*>(&control)) {
        // The flag is inverted: bit 13 set gives alignment 0, clear gives 1. WriteMorphData
        // applies the same inversion.
        choice->LoadAlignment(Bit(bits, 13) ? 0 : 1);
        if (record.Has(21))
            choice->SetMultiSelect(static_cast<std::uint8_t>(record.Value(21)));
        if (record.Has(32))
            choice->SetGroupName(record.Text(32));
    }
    if (auto* button = dynamic_cast<Controls::Button*>(&control)) {
        if (record.Has(23))
            button->SetCaption(record.Text(23));
        if (record.Has(24))
            button->SetPicturePosition(record.Value(24));
    }
    // The two tests differ for other texts: a check box counts as checked unless the value is "0",
    // while an option button needs exactly "1".
    if (auto* box = dynamic_cast<Controls::Checkbox*>(&control); box && record.Has(22))
        box->SetState(value != u"0" ? Controls::Checkbox::Checked : Controls::Checkbox::Unchecked);
    if (auto* option = dynamic_cast<Controls::OptionButton*>(&control); option && record.Has(22))
        option->SetChecked(value == u"1");
    if (kind == KindToggleButton && record.Has(22))
        if (auto* toggle = dynamic_cast<Controls::ToggleButton*>(&control))
            toggle->SetPushed(value == u"1");
    if (kind == KindListBox || kind == KindComboBox)
        ApplyColumns(control, record, columnInfo);
    if (auto* list = dynamic_cast<Controls::List*>(&control)) {
        if (record.Has(16))
            list->SetMatchEntry(static_cast<std::uint8_t>(record.Value(16)));
        if (record.Has(17))
            list->SetListStyle(static_cast<std::uint8_t>(record.Value(17)));
        if (record.Has(21))
            list->SetMultiSelect(static_cast<std::uint8_t>(record.Value(21)));
    }
    if (auto* combo = dynamic_cast<Controls::ComboBox*>(&control)) {
        combo->LoadMatchRequired(Bit(bits, 12));
        combo->LoadEditable(Bit(bits, 14));
        combo->LoadDragBehavior(Bit(bits, 19) ? 1 : 0);
        combo->LoadEnterFieldBehavior(Bit(bits, 21) ? 1 : 0);
        combo->LoadAutoTab(Bit(bits, 30));
        if (record.Has(3))
            combo->SetMaxLength(record.Value(3));
        if (record.Has(10))
            combo->SetListWidth(record.Value(10));
        if (record.Has(14))
            combo->LoadListRows(static_cast<std::uint16_t>(record.Value(14)));
        if (record.Has(17))
            combo->SetListStyle(static_cast<std::uint8_t>(record.Value(17)));
        if (record.Has(16))
            combo->SetMatchEntry(static_cast<std::uint8_t>(record.Value(16)));
        if (record.Has(18))
            combo->SetShowDropButtonWhen(static_cast<std::uint8_t>(record.Value(18)));
        if (record.Has(20))
            combo->SetDropButtonStyle(static_cast<std::uint8_t>(record.Value(20)));
    }
    if (auto* text = dynamic_cast<Controls::TextBox*>(&control)) {
        text->LoadMultiLine(Bit(bits, 31));
        text->LoadDragBehavior(Bit(bits, 19) ? 1 : 0);
        text->LoadWantReturn(Bit(bits, 20));
        text->LoadEnterFieldBehavior(Bit(bits, 21) ? 1 : 0);
        text->LoadTabKeyBehavior(Bit(bits, 22));
        text->LoadAutoTab(Bit(bits, 30));
        if (record.Has(22))
            text->SetText(value);
        if (record.Has(3))
            text->SetMaxLength(record.Value(3));
        if (record.Has(9))
            text->SetPasswordChar(static_cast<char16_t>(record.Value(9)));
        if (font.record.Has(6))
            text->SetTextAlign(TextAlignFromParagraph(font.record.Value(6)));
    }
}

// Collects the fields in a record, packs the flags into one number, then writes everything in the
// order ParseMorphData reads it. Colours, border, display style and special effect are considered
// only if the control's set mask marks them as assigned.
void WriteMorphData(ByteWriter& out, const Control& control)
{
    const std::int32_t kind = KindOf(control);
    const MorphDefaults defaults = MorphDefaultsFor(kind);
    Record record;
    record.SetFlag(31, true);
    const std::uint32_t setMask = control.SetMask();
    if (setMask & SetMask_BackColor)
        record.SetIfNot(1, RgbToOle(control.BackColor(), kind), defaults.back);
    if (setMask & SetMask_ForeColor)
        record.SetIfNot(2, RgbToOle(control.ForeColor(), kind), defaults.fore);
    if (setMask & SetMask_BorderStyle)
        record.SetIfNot(4, control.BorderStyle(), 0);
    if (setMask & SetMask_BorderColor)
        record.SetIfNot(25, RgbToOle(control.BorderColor(), kind), defaults.border);
    if (setMask & SetMask_DisplayStyle)
        record.SetIfNot(6, control.DisplayStyle(), 0);
    if (setMask & SetMask_SpecialEffect)
        record.SetIfNot(26, control.SpecialEffect(), 2);
    record.SetIfNot(5, control.ScrollBars(), 0);
    record.SetIfNot(7, control.MousePointer(), 0);
    record.SetIfNot(29, control.Accelerator(), 0);
    PutSize(record, control, 8);
    // These two placeholders promise pictures behind the record; the writes further down test the
    // same fields, so promise and data stay in step.
    if (!control.Picture().empty())
        record.SetValue(28, 0xFFFF);
    if (!control.MouseIcon().empty())
        record.SetValue(27, 0xFFFF);

    // Starting from the defaults of the kind keeps the bits that no property covers, such as 0 and
    // 4. The result is compared with the same defaults at the end, so the class blocks below must
    // finish changing the flags before field 0 is set.
    std::uint32_t bits = defaults.bits;
    bits = WithBit(bits, 1, control.Enabled());
    bits = WithBit(bits, 2, control.Locked());
    bits = WithBit(bits, 3, control.BackStyle() != 0);
    bits = WithBit(bits, 11, control.IntegralHeight());
    bits = WithBit(bits, 23, control.WordWrap());
    bits = WithBit(bits, 25, false);
    bits = WithBit(bits, 26, control.SelectionMargin());
    bits = WithBit(bits, 27, control.AutoWordSelect());
    bits = WithBit(bits, 29, control.HideSelection());
    // The old four bits are cleared before the new mode is put in, since a plain OR would mix the
    // two. Mode 3 becomes 0x00018000.
    bits = (bits & ~(0xFu << 15)) | ((control.IMEMode() & 0xFu) << 15);

    CFormFontText font = TextPropsOf(control);
    std::vector<std::int32_t> columnWidths;

    if (const auto* choice = dynamic_cast<const Controls::ChoiceButton*>(&control)) {
        bits = WithBit(bits, 13, choice->Alignment() == 0);
        record.SetIfNot(21, choice->MultiSelect(), 0);
        if (!choice->GroupName().empty())
            record.SetText(32, choice->GroupName());
    }
    if (kind == KindCheckBox || kind == KindOptionButton || kind == KindToggleButton) {
        if (const auto* button = dynamic_cast<const Controls::Button*>(&control)) {
            if (!button->Caption().empty())
                record.SetText(23, button->Caption());
            record.SetIfNot(24, button->PicturePosition(), DefaultPicturePosition);
        }
    }
    if (const auto* box = dynamic_cast<const Controls::Checkbox*>(&control))
        record.SetText(22, box->State() == Controls::Checkbox::Checked ? u"1" : u"0");
    if (const auto* option = dynamic_cast<const Controls::OptionButton*>(&control))
        record.SetText(22, option->Checked() ? u"1" : u"0");
    if (kind == KindToggleButton)
        if (const auto* toggle = dynamic_cast<const Controls::ToggleButton*>(&control))
            record.SetText(22, toggle->Pushed() ? u"1" : u"0");
    if (kind == KindListBox || kind == KindComboBox) {
        // The cast is needed because ColumnsOf takes a control that can be changed; the columns
        // are only read here.
        if (const Controls::Columns* columns = ColumnsOf(const_cast<Control&>(control))) {
            record.SetIfNot(13, columns->Count(), 0);
            bits = WithBit(bits, 10, columns->DisplayHeader());
            if (columns->BoundColumn() != Controls::Columns::None)
                record.SetIfNot(11, columns->BoundColumn(), 1);
            if (columns->TextColumn() != Controls::Columns::None)
                record.SetIfNot(12, columns->TextColumn(), 0xFFFF);
            // A null column still takes a slot, with -1 as its width, so the widths stay in step
            // with the column positions. Field 15 must equal the number of entries, because the
            // reader uses it to count the column records after the text properties.
            for (const Spreadsheet::SharedPtr<Controls::Column>& column : *columns)
                columnWidths.push_back(column ? column->Width() : -1);
            record.SetIfNot(15, static_cast<std::uint32_t>(columnWidths.size()), 0);
        }
    }
    if (const auto* list = dynamic_cast<const Controls::List*>(&control)) {
        record.SetIfNot(16, list->MatchEntry(), 0);
        record.SetIfNot(17, list->ListStyle(), 0);
        record.SetIfNot(21, list->MultiSelect(), 0);
    }
    if (const auto* combo = dynamic_cast<const Controls::ComboBox*>(&control)) {
        bits = WithBit(bits, 12, combo->MatchRequired());
        bits = WithBit(bits, 14, combo->Editable());
        bits = WithBit(bits, 19, combo->DragBehavior() != 0);
        bits = WithBit(bits, 21, combo->EnterFieldBehavior() != 0);
        bits = WithBit(bits, 30, combo->AutoTab());
        record.SetIfNot(3, combo->MaxLength(), 0);
        record.SetIfNot(10, combo->ListWidth(), 0);
        // A row count of 8 is the default and is left out.
        record.SetIfNot(14, combo->ListRows(), 8);
        record.SetIfNot(16, combo->MatchEntry(), 0);
        record.SetIfNot(17, combo->ListStyle(), 0);
        record.SetIfNot(18, combo->ShowDropButtonWhen(), 0);
        record.SetIfNot(20, combo->DropButtonStyle(), 0);
    }
    if (const auto* text = dynamic_cast<const Controls::TextBox*>(&control)) {
        font.record.SetIfNot(6, ParagraphFromTextAlign(text->TextAlign()), 0);
        bits = WithBit(bits, 31, text->MultiLine());
        bits = WithBit(bits, 19, text->DragBehavior() != 0);
        bits = WithBit(bits, 20, text->WantReturn());
        bits = WithBit(bits, 21, text->EnterFieldBehavior() != 0);
        bits = WithBit(bits, 22, text->TabKeyBehavior());
        bits = WithBit(bits, 30, text->AutoTab());
        // The edit defaults lack bit 14, so a text box always differs from them and stores field
        // 0: with the other flags at their defaults, 0x2C80081B becomes 0x2C80481B.
        bits = WithBit(bits, 14, true);
        if (!text->Text().empty())
            record.SetText(22, text->Text());
        record.SetIfNot(3, text->MaxLength(), 0);
        record.SetIfNot(9, text->PasswordChar(), 0);
    }
    // The last step before writing, once the class blocks have had their say. A disabled check box
    // with alignment 1 and otherwise default flags stores 0x2C800819, an enabled one stores no
    // field.
    record.SetIfNot(0, bits, defaults.bits);

    RecordWriter writer;
    writer.WriteRecord(MorphDataFields, record, 0, 2, true);
    // The picture goes before the mouse icon although its bit, 28, is the higher one;
    // ParseMorphData reads them in this order.
    if (record.Has(28))
        WritePicture(writer.Out(), control.Picture());
    if (record.Has(27))
        WritePicture(writer.Out(), control.MouseIcon());
    WriteTextProps(writer.Out(), font);
    // Column widths: a frame whose size field is written as 4 by the
    // program this format comes from.
    for (const std::int32_t width : columnWidths) {
        ByteWriter& column = writer.Out();
        column.U8(0);
        column.U8(2);
        column.U16(4);
        // The mask 1 sets bit 0, the one field in ColumnFields, and the width follows it.
        column.U32(1);
        column.U32(static_cast<std::uint32_t>(ModelToHiMetric(width)));
    }
    out.Bytes(writer.Out().Buffer());
}

// Looks at the class identifier, not at the kind, because RefEdit shares its kind with other
// ActiveX controls but stores a MorphData record instead of its own data.
bool IsRefEdit(const Control& control)
{
    const auto* activeX = dynamic_cast<const Controls::ActiveX*>(&control);
    return activeX && activeX->ClassInfo().classId == RefEditClass;
}

} // namespace control_records_detail

TabStripRecord ReadTabStrip(RecordReader& in)
{
    using namespace control_records_detail;
    TabStripRecord strip;
    // The callback reads the string arrays as part of the record, before the mouse icon and text
    // properties that lie behind it. It depends on the fields being filled in by then, since they
    // hold the array sizes. The origin is the point from which padding is measured.
    in.ReadRecord(TabStripFields, strip.record, false, [&](RecordReader& reader, std::size_t origin) {
        for (const std::uint8_t bit : ArrayBits) {
            if (!strip.record.Has(bit))
                continue;
            const std::size_t end = reader.Position() + strip.record.Value(bit);
            std::vector<std::u16string>& strings = *ArrayOf(strip, bit);
            // The array has no string count, just a size in bytes, so strings are read until that
            // many bytes have gone by. The second test ends the loop when the stored size is
            // larger than the remaining data.
            while (reader.Position() < end && !reader.Exhausted()) {
                // The count's top bit is a flag passed on to the decoder, the other 31 bits are
                // the length in bytes. A count of 0x80000005 means 5 bytes of text, after which
                // the reader skips 3 bytes of padding.
                const std::uint32_t count = reader.U32();
                strings.push_back(DecodeFormText(reader.Bytes(count & 0x7FFFFFFFu), (count & 0x80000000u) != 0));
                reader.Align(4, origin);
            }
        }
    });
    if (strip.record.Has(24))
        strip.mouseIcon = ReadPicture(in);
    strip.font = ReadTextProps(in);
    // The number of flags comes from field 22, and as with the columns the loop stops early when
    // the data ends.
    for (std::uint32_t i = 0, n = strip.record.Value(22); i < n && !in.Exhausted(); ++i)
        strip.flags.push_back(in.U32());
    return strip;
}

// Takes the strip by value because it fills in the array sizes and the mouse icon placeholder on
// its own copy. Field 22 is not derived from the flags, so the caller's record must already hold
// their number for ReadTabStrip to read them back.
void WriteTabStrip(ByteWriter& out, TabStripRecord strip)
{
    using namespace control_records_detail;
    // The sizes must be known before the record is written, since they are fields of it and the
    // strings come later. An empty array gets no size from this loop.
    for (const std::uint8_t bit : ArrayBits)
        if (!ArrayOf(strip, bit)->empty())
            strip.record.SetValue(bit, ArrayBytes(*ArrayOf(strip, bit)));
    if (!strip.mouseIcon.empty())
        strip.record.SetValue(24, 0xFFFF);
    RecordWriter writer;
    writer.WriteRecord(TabStripFields, strip.record, 0, 2, false, [&](RecordWriter& w, std::size_t origin) {
        for (const std::uint8_t bit : ArrayBits) {
            if (!strip.record.Has(bit))
                continue;
            // Count, text and padding have to add up to what ArrayBytes computed, or a reader
            // would look for the next array in the wrong place.
            for (const std::u16string& text : *ArrayOf(strip, bit)) {
                w.Out().U32(TextCount(text));
                EncodeFormText(w.Out(), text);
                w.Align(4, origin);
            }
        }
    });
    if (!strip.mouseIcon.empty())
        WritePicture(writer.Out(), strip.mouseIcon);
    WriteTextProps(writer.Out(), strip.font);
    for (const std::uint32_t flags : strip.flags)
        writer.Out().U32(flags);
    out.Bytes(writer.Out().Buffer());
}

using control_records_detail::ParseCaptioned;
using control_records_detail::ParseImage;
using control_records_detail::ParseMorphData;

// Answers false, with nothing read, for a control that is neither of a listed kind nor an ActiveX
// control. A true answer means the kind was handled, not that the data were complete. The site
// record is needed for ActiveX data, whose length is stored there.
bool ReadControl(RecordReader& in, const Record& site, Spreadsheet::Vba::Control& control, unsigned /*codePage*/)
{
    using namespace control_records_detail;
    switch (control.Kind()) {
    case KindCommandButton: ReadCaptioned(in, control, false); return true;
    case KindLabel: ReadCaptioned(in, control, true); return true;
    case KindImage: ReadImage(in, control); return true;
    case KindScrollBar: ReadScrollBar(in, control); return true;
    case KindSpinButton: ReadSpinButton(in, control); return true;
    case KindTabStrip: {
        // Read before the cast, so the stream moves past the strip even if the control is of
        // another class.
        const TabStripRecord strip = ReadTabStrip(in);
        if (auto* tabs = dynamic_cast<Controls::TabStrip*>(&control)) {
            const Record& record = strip.record;
            if (record.Has(0))
                tabs->SetSelectedIndex(record.Value(0));
            SetColors(control, record, 2, 1);
            // The layout indexes do not follow the field order: fields 12, 11, 8 and 9 go to
            // indexes 0, 1, 2 and 3.
            if (record.Has(8))
                tabs->SetLayoutValue(2, record.Value(8));
            if (record.Has(9))
                tabs->SetLayoutValue(3, record.Value(9));
            if (record.Has(12))
                tabs->SetLayoutValue(0, record.Value(12));
            if (record.Has(11))
                tabs->SetLayoutValue(1, record.Value(11));
            SetSizeFrom(control, record, 4);
            if (record.Has(24))
                control.SetMouseIcon(strip.mouseIcon);
            ApplyTextProps(control, strip.font);
        }
        return true;
    }
    case KindTextBox:
    case KindListBox:
    case KindComboBox:
    case KindCheckBox:
    case KindOptionButton:
    case KindToggleButton: ReadMorphData(in, control); return true;
    default: break;
    }
    if (auto* activeX = dynamic_cast<Controls::ActiveX*>(&control)) {
        if (IsRefEdit(control)) {
            ReadMorphData(in, control);
        } else {
            // Data of other ActiveX controls are kept as raw bytes. They carry no length of their
            // own here, so field 5 of the site says how many belong to this control.
            const auto bytes = in.Bytes(site.Value(5));
            activeX->SetPersistedData({bytes.begin(), bytes.end()});
        }
        return true;
    }
    return false;
}

// The counterpart of ReadControl, with the same choice by kind. False means that nothing was
// written.
bool WriteControl(ByteWriter& out, const Spreadsheet::Vba::Control& control)
{
    using namespace control_records_detail;
    switch (control.Kind()) {
    case KindCommandButton: WriteCaptioned(out, control, false); return true;
    case KindLabel: WriteCaptioned(out, control, true); return true;
    case KindImage: WriteImage(out, control); return true;
    case KindScrollBar: WriteScrollBar(out, control); return true;
    case KindSpinButton: WriteSpinButton(out, control); return true;
    case KindTabStrip: WriteTabStrip(out, TabStripRecord{}); return true;
    case KindTextBox:
    case KindListBox:
    case KindComboBox:
    case KindCheckBox:
    case KindOptionButton:
    case KindToggleButton: WriteMorphData(out, control); return true;
    default: break;
    }
    if (const auto* activeX = dynamic_cast<const Controls::ActiveX*>(&control)) {
        // Raw data that are present go out unchanged, even for a RefEdit. A RefEdit without them
        // gets a MorphData record built from its properties, while another ActiveX control without
        // data writes no bytes and still counts as handled.
        if (!activeX->PersistedData().empty() || !IsRefEdit(control))
            out.Bytes(activeX->PersistedData());
        else
            WriteMorphData(out, control);
        return true;
    }
    return false;
}

} // namespace VbStg::Forms
