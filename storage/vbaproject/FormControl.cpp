/*
 * Converts user forms, frames and other control containers between their binary stream and the
 * model, in two steps with CFormControlData in between. Loading parses the bytes with
 * ReadFormControl, then ApplyFormControl and ApplySite set up the container and its child
 * controls; saving runs BuildFormControl, which calls BuildSite per child, and then
 * WriteFormControl. Reader and writer share the field tables below, so a change there affects both
 * directions. Their sequence of parts must stay the same too, because the parts follow one another
 * without markers. Nested containers use the class table of the outermost one, which their sites
 * index.
 */
#include "storage/vbaproject/FormControl.h"

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/Font.h"
#include "model/vba/ListParts.h"

namespace VbStg::Forms {

namespace form_control_detail {

using namespace Spreadsheet::Vba;

// The number is the field's bit in the record mask and its key in the record's values. A
// Placeholder only announces data behind the record: 15 the mouse icon, 20 the font, 21 the
// picture.
constexpr FieldSpec FormFields[] = {
    {1, FieldKind::U32},  {2, FieldKind::U32},  {3, FieldKind::U32},         {6, FieldKind::U32},
    {7, FieldKind::U8},   {8, FieldKind::U8},   {9, FieldKind::U8},          {10, FieldKind::Pair},
    {11, FieldKind::Pair}, {12, FieldKind::Pair}, {13, FieldKind::U32},       {15, FieldKind::Placeholder},
    {16, FieldKind::U8},  {17, FieldKind::U8},  {18, FieldKind::U32},        {19, FieldKind::Text},
    {20, FieldKind::Placeholder}, {21, FieldKind::Placeholder}, {22, FieldKind::U32}, {23, FieldKind::U8},
    {24, FieldKind::Flag}, {25, FieldKind::U8}, {26, FieldKind::U32},        {27, FieldKind::U32},
};
constexpr std::uint8_t DrawBufferBit = 27;

// Fields of one child control in its container's stream. Field 7 holds the control's kind or, for
// an ActiveX control, KindActiveX plus an index into the class table.
constexpr FieldSpec SiteFields[] = {
    {0, FieldKind::Text},  {1, FieldKind::Text},  {2, FieldKind::U32},  {3, FieldKind::U32},
    {4, FieldKind::U32},   {5, FieldKind::U32},   {6, FieldKind::U16},  {7, FieldKind::U16},
    {8, FieldKind::Pair},  {9, FieldKind::U16},   {11, FieldKind::Text}, {12, FieldKind::Text},
    {13, FieldKind::Text}, {14, FieldKind::Text},
};

constexpr FieldSpec ClassInfoFields[] = {
    {0, FieldKind::Guid},  {1, FieldKind::Guid},  {3, FieldKind::Guid},  {4, FieldKind::U32},
    {5, FieldKind::U32},   {6, FieldKind::U32},   {7, FieldKind::U16},   {8, FieldKind::U16},
    {9, FieldKind::U16},   {10, FieldKind::U16},  {11, FieldKind::U16},  {12, FieldKind::U16},
    {13, FieldKind::U32},  {14, FieldKind::U16},
};

constexpr FieldSpec DesignExtenderFields[] = {
    {0, FieldKind::U32}, {1, FieldKind::U32}, {2, FieldKind::U32}, {3, FieldKind::U8}, {4, FieldKind::U8},
};

// Site record defaults and bits.
constexpr std::uint32_t DefaultSiteFlags = 0x33;
// DefaultSiteFlags is TabStopFlag, VisibleFlag, StreamedFlag and AutoSizeFlag together: 0x1 + 0x2
// + 0x10 + 0x20 = 0x33. A site without field 4 therefore counts as having these four set.
constexpr std::uint32_t TabStopFlag = 0x1;
constexpr std::uint32_t VisibleFlag = 0x2;
constexpr std::uint32_t DefaultFlag = 0x4;
constexpr std::uint32_t CancelFlag = 0x8;
constexpr std::uint32_t StreamedFlag = 0x10;
constexpr std::uint32_t AutoSizeFlag = 0x20;
constexpr std::uint32_t PreserveHeightFlag = 0x100;
constexpr std::uint32_t FitToParentFlag = 0x200;
constexpr std::uint32_t SelectChildFlag = 0x2000;
constexpr std::uint32_t PromoteControlsFlag = 0x40000;

constexpr std::uint32_t DefaultBackColor = 0x8000000F;
constexpr std::uint32_t DefaultForeColor = 0x80000012;

Spreadsheet::Vba::DesignExtender ExtenderFromRecord(const Record& record)
{
    DesignExtender extender;
    extender.propertyMask = static_cast<std::uint32_t>(record.mask);
    extender.bitFlags = record.Value(0, extender.bitFlags);
    extender.gridX = record.Value(1);
    extender.gridY = record.Value(2);
    extender.clickControlMode = static_cast<std::uint8_t>(record.Value(3));
    extender.doubleClickControlMode = static_cast<std::uint8_t>(record.Value(4));
    return extender;
}

// Bits 0 to 4, one for each entry of DesignExtenderFields; a mask bit without an entry would
// announce data that is never written.
constexpr std::uint32_t KnownExtenderBits = 0x1F;

// The stored mask comes back as it was read, so a read extender is written
// back byte for byte; one made here enters what differs from the defaults.
Record RecordFromExtender(const Spreadsheet::Vba::DesignExtender& extender)
{
    const DesignExtender defaults;
    Record record;
    record.SetIfNot(0, extender.bitFlags, defaults.bitFlags);
    record.SetIfNot(1, extender.gridX, 0);
    record.SetIfNot(2, extender.gridY, 0);
    record.SetIfNot(3, extender.clickControlMode, 0);
    record.SetIfNot(4, extender.doubleClickControlMode, 0);
    // A non-zero mask replaces what SetIfNot gathered above. With propertyMask 0x02 only gridX is
    // written, even if it is 0.
    if (extender.propertyMask != 0) {
        record.values = {{0, extender.bitFlags},
                         {1, extender.gridX},
                         {2, extender.gridY},
                         {3, extender.clickControlMode},
                         {4, extender.doubleClickControlMode}};
        record.mask = extender.propertyMask & KnownExtenderBits;
    }
    return record;
}

// The first three members are stored with the lowest byte first, the last eight bytes in plain
// order: 01 02 03 04 at the start becomes Data1 0x04030201. FromGuid is the exact inverse.
Utils::Guid ToGuid(const std::array<std::uint8_t, 16>& bytes)
{
    Utils::Guid guid;
    guid.Data1 = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    guid.Data2 = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    guid.Data3 = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
    std::copy(bytes.begin() + 8, bytes.end(), guid.Data4);
    return guid;
}

std::array<std::uint8_t, 16> FromGuid(const Utils::Guid& guid)
{
    std::array<std::uint8_t, 16> bytes{};
    for (unsigned i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>((guid.Data1 >> (8 * i)) & 0xFF);
    bytes[4] = static_cast<std::uint8_t>(guid.Data2 & 0xFF);
    bytes[5] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    bytes[6] = static_cast<std::uint8_t>(guid.Data3 & 0xFF);
    bytes[7] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    std::copy(guid.Data4, guid.Data4 + 8, bytes.begin() + 8);
    return bytes;
}

// The mask is kept along with the values, so an unchanged class is written with the same set of
// fields. GUIDs that the record lacks stay at the defaults of ActiveXClassInfo.
ActiveXClassInfo ClassInfoFromRecord(const Record& record)
{
    ActiveXClassInfo info;
    info.propertyMask = static_cast<std::uint32_t>(record.mask);
    // The low and high halves are separate members: 0x00020001 gives classTableFlags 1 and
    // variantFlags 2.
    const std::uint32_t flags = record.Value(4);
    info.classTableFlags = static_cast<std::uint16_t>(flags & 0xFFFF);
    info.variantFlags = static_cast<std::uint16_t>(flags >> 16);
    info.methodCount = record.Value(5);
    // An absent dispatch id reads as -1, the value RecordFromClassInfo takes as not set; 0 would
    // count as an id that is present.
    info.bindDispId = static_cast<std::int32_t>(record.Value(6, 0xFFFFFFFF));
    info.getBindIndex = static_cast<std::uint16_t>(record.Value(7));
    info.putBindIndex = static_cast<std::uint16_t>(record.Value(8));
    info.bindType = static_cast<std::uint16_t>(record.Value(9));
    info.getValueIndex = static_cast<std::uint16_t>(record.Value(10));
    info.putValueIndex = static_cast<std::uint16_t>(record.Value(11));
    info.valueType = static_cast<std::uint16_t>(record.Value(12));
    info.rowsetDispId = static_cast<std::int32_t>(record.Value(13, 0xFFFFFFFF));
    info.setRowsetIndex = static_cast<std::uint16_t>(record.Value(14));
    if (record.Has(0))
        info.classId = ToGuid(record.guids.at(0));
    if (record.Has(1))
        info.eventInterfaceId = ToGuid(record.guids.at(1));
    if (record.Has(3))
        info.defaultInterfaceId = ToGuid(record.guids.at(3));
    return info;
}

// Enters every value and lets the mask choose what is written. A mask kept from reading is used as
// it is; only when it is 0 is one derived from the values.
Record RecordFromClassInfo(const ActiveXClassInfo& info)
{
    Record record;
    record.values[4] = info.classTableFlags | (static_cast<std::uint32_t>(info.variantFlags) << 16);
    record.values[5] = info.methodCount;
    record.values[6] = static_cast<std::uint32_t>(info.bindDispId);
    record.values[7] = info.getBindIndex;
    record.values[8] = info.putBindIndex;
    record.values[9] = info.bindType;
    record.values[10] = info.getValueIndex;
    record.values[11] = info.putValueIndex;
    record.values[12] = info.valueType;
    record.values[13] = static_cast<std::uint32_t>(info.rowsetDispId);
    record.values[14] = info.setRowsetIndex;
    record.guids[0] = FromGuid(info.classId);
    record.guids[1] = FromGuid(info.eventInterfaceId);
    record.guids[3] = FromGuid(info.defaultInterfaceId);
    record.mask = info.propertyMask;
    // For example, a class with only a classId and methodCount 3, both interfaces being
    // DispatchInterfaceId and both dispatch ids -1, gets bits 0 and 5, which is mask 0x21.
    if (record.mask == 0) {
        // A class made in the model, not read: the properties it has.
        const auto set = [&](unsigned bit, bool on) {
            if (on)
                record.mask |= std::uint64_t{1} << bit;
        };
        set(0, true);
        set(1, info.eventInterfaceId != Controls::DispatchInterfaceId);
        set(3, info.defaultInterfaceId != Controls::DispatchInterfaceId);
        set(4, record.values[4] != 0);
        set(5, info.methodCount != 0);
        set(6, info.bindDispId != -1);
        for (unsigned bit = 7; bit <= 12; ++bit)
            set(bit, record.values[static_cast<std::uint8_t>(bit)] != 0);
        set(13, info.rowsetDispId != -1);
        set(14, info.setRowsetIndex != 0);
    }
    return record;
}

// Every ActiveX control's class information in the tree, each once, in
// the order first met.
void CollectClasses(const ControlContainer& container, std::vector<ActiveXClassInfo>& table)
{
    for (const Spreadsheet::SharedPtr<Control>& child : container) {
        if (!child)
            continue;
        if (const auto* activeX = dynamic_cast<const Controls::ActiveX*>(child.Get())) {
            // A class's position in the table becomes its number in BuildSite, which looks it up
            // with the same comparison, so entries must not be reordered or removed once sites are
            // built.
            if (std::find(table.begin(), table.end(), activeX->ClassInfo()) == table.end())
                table.push_back(activeX->ClassInfo());
        } else if (const auto* inner = dynamic_cast<const ControlContainer*>(child.Get())) {
            CollectClasses(*inner, table);
        }
    }
}

} // namespace form_control_detail

// Fills data in stream order. False means that the bytes ran out; data then keeps what was read up
// to that point.
bool ReadFormControl(std::span<const std::uint8_t> bytes, CFormControlData& data, unsigned codePage)
{
    using namespace form_control_detail;
    RecordReader in(bytes);
    // BuildFormControl leaves field 6 out when it equals the default, so the default is put in
    // before reading. Booleans() decides below whether a class table and an extender are expected.
    data.record.mask = std::uint64_t{1} << 6;
    data.record.values[6] = CFormControlData::DefaultBooleans;
    in.ReadRecord(FormFields, data.record);
    // The three payloads follow the record in this order, and each announced one must be read for
    // the next part to start at the right place.
    if (data.record.Has(15))
        data.mouseIcon = ReadPicture(in);
    if (data.record.Has(20))
        data.font = ReadGuidAndFont(in, codePage);
    if (data.record.Has(21))
        data.picture = ReadPicture(in);
    const std::uint32_t booleans = data.Booleans();
    if (!(booleans & CFormControlData::NoClassTable)) {
        const unsigned count = in.U16();
        // The Exhausted test keeps a damaged count from adding empty classes long after the data
        // has ended.
        for (unsigned i = 0; i < count && !in.Exhausted(); ++i) {
            Record record;
            in.ReadRecord(ClassInfoFields, record);
            data.classTable.push_back(ClassInfoFromRecord(record));
        }
    }
    const std::uint32_t siteCount = in.U32();
    in.U32(); // CountOfBytes, not needed
    // The depth-and-type entries only say how the sites nest; each site
    // carries its own kind.
    const std::size_t entriesStart = in.Position();
    // An entry is a depth byte and a type byte. With its high bit set, the second byte is a repeat
    // count instead, and the type follows: 00 83 01 covers three sites, 00 01 covers one. A run of
    // 0 covers nothing but still uses up bytes, so the loop ends at the latest when the data does.
    for (std::uint32_t covered = 0; covered < siteCount && !in.Exhausted();) {
        in.U8();
        const std::uint8_t typeOrCount = in.U8();
        if (typeOrCount & 0x80) {
            in.U8();
            covered += typeOrCount & 0x7F;
        } else {
            ++covered;
        }
    }
    // Padding counts from the first entry, not from the start of the stream: three bytes of
    // entries are followed by one byte of padding.
    in.Align(4, entriesStart);
    for (std::uint32_t i = 0; i < siteCount && !in.Exhausted(); ++i) {
        Record site;
        // A site that cannot be read is dropped, so data.sites may be shorter than siteCount.
        if (in.ReadRecord(SiteFields, site))
            data.sites.push_back(std::move(site));
    }
    if (booleans & CFormControlData::HasDesignExtender) {
        Record extender;
        in.ReadRecord(DesignExtenderFields, extender);
        data.designExtender = std::move(extender);
    }
    return !in.Exhausted();
}

// Writes the parts in the order in which ReadFormControl takes them. Class table and extender are
// chosen by data.Booleans(), the same bits that go out in the record, because the reader has
// nothing else to tell it whether they are there.
std::vector<std::uint8_t> WriteFormControl(const CFormControlData& data, unsigned codePage)
{
    using namespace form_control_detail;
    RecordWriter writer;
    writer.WriteRecord(FormFields, data.record, 0, 4);
    ByteWriter& out = writer.Out();
    if (data.record.Has(15))
        WritePicture(out, data.mouseIcon);
    if (data.record.Has(20))
        WriteGuidAndFont(out, data.font, codePage);
    if (data.record.Has(21))
        WritePicture(out, data.picture);
    if (!(data.Booleans() & CFormControlData::NoClassTable)) {
        out.U16(static_cast<std::uint16_t>(data.classTable.size()));
        for (const ActiveXClassInfo& info : data.classTable)
            writer.WriteRecord(ClassInfoFields, RecordFromClassInfo(info), 0, 0);
    }
    out.U32(static_cast<std::uint32_t>(data.sites.size()));
    // The size is not known until the sites are written, so a zero holds its place until PatchU32
    // below.
    const std::size_t countOfBytesAt = writer.Size();
    out.U32(0);
    const std::size_t entriesStart = writer.Size();
    // All sites at depth 0 and of type 1, in runs of at most 127.
    for (std::size_t left = data.sites.size(); left > 0;) {
        // The count has seven bits. 130 sites become 00 FF 01 and 00 83 01, six bytes that Align
        // then pads to eight; a single site takes the short form 00 01.
        const std::size_t run = std::min<std::size_t>(left, 0x7F);
        out.U8(0);
        if (run >= 2) {
            out.U8(static_cast<std::uint8_t>(0x80 | run));
            out.U8(1);
        } else {
            out.U8(1);
        }
        left -= run;
    }
    writer.Align(4, entriesStart);
    for (const Record& site : data.sites)
        writer.WriteRecord(SiteFields, site, 0, 0);
    // Covers the entries, their padding and the sites, so it has to be set before the design
    // extender is appended.
    writer.PatchU32(countOfBytesAt, static_cast<std::uint32_t>(writer.Size() - entriesStart));
    // If the bit is set without an extender, an empty record is written, since the reader expects
    // one there.
    if (data.Booleans() & CFormControlData::HasDesignExtender)
        writer.WriteRecord(DesignExtenderFields, data.designExtender.value_or(Record{}), 0, 2);
    return std::move(out.Buffer());
}

// Sets what the record holds and mostly leaves the container's own value where a field is absent.
// The special effect is set regardless, and so is the font if the container has one.
void ApplyFormControl(const CFormControlData& data, Spreadsheet::Vba::ControlContainer& container)
{
    using namespace form_control_detail;
    const Record& record = data.record;
    if (record.Has(19))
        if (auto* captioned = dynamic_cast<Controls::ControlWithCaption*>(&container))
            captioned->SetCaption(record.Text(19));
    if (record.Has(1))
        container.SetBackColor(OleToRgb(record.Value(1)));
    if (record.Has(2))
        container.SetForeColor(OleToRgb(record.Value(2)));
    if (record.Has(18))
        container.SetBorderColor(OleToRgb(record.Value(18)));
    if (record.Has(7))
        container.SetBorderStyle(static_cast<std::uint8_t>(record.Value(7)));
    if (record.Has(21))
        container.SetPicture(data.picture);
    // Alignment and size mode fall back to what the container has. Field 24 is a Flag, whose
    // presence is its value: it turns tiling on, and its absence keeps the current state.
    container.LoadPicture(record.Has(23) ? record.Value(23) : container.PictureAlignment(),
                          record.Has(25) ? static_cast<std::uint8_t>(record.Value(25)) : container.PictureSizeMode(),
                          record.Has(24) || container.PictureTiling());
    if (record.Has(26))
        container.LoadShapeCookie(record.Value(26));
    if (record.Has(DrawBufferBit))
        container.LoadDrawBuffer(record.Value(DrawBufferBit));
    if (data.designExtender) {
        const DesignExtender extender = ExtenderFromRecord(*data.designExtender);
        container.SetDesignExtender(&extender);
    }
    container.SetSpecialEffect(static_cast<std::uint8_t>(record.Value(17)));
    if (record.Has(10)) {
        const auto [width, height] = record.Pair(10);
        container.SetSize(HiMetricToModel(width), HiMetricToModel(height));
    }
    if (container.GetFont())
        SetupFont(*container.GetFont(), data.font);
}

// Without a parent, container is taken as the outermost one and gathers the class table of its
// whole tree. With one, the parent's table is used, so that an index in a nested site means the
// same class at every depth.
CFormControlData BuildFormControl(const Spreadsheet::Vba::ControlContainer& container, const CFormControlData* parent)
{
    using namespace form_control_detail;
    CFormControlData data;
    Record& record = data.record;
    const std::int32_t kind = container.Kind();
    const std::uint32_t setMask = container.SetMask();
    if (setMask & SetMask_BackColor)
        record.SetIfNot(1, RgbToOle(container.BackColor(), kind), DefaultBackColor);
    if (setMask & SetMask_ForeColor)
        record.SetIfNot(2, RgbToOle(container.ForeColor(), kind), DefaultForeColor);
    if (setMask & SetMask_BorderColor)
        record.SetIfNot(18, RgbToOle(container.BorderColor(), kind), DefaultForeColor);
    std::uint32_t booleans = container.Enabled() ? CFormControlData::DefaultBooleans : 0;
    record.SetPair(10, ModelToHiMetric(container.Width()), ModelToHiMetric(container.Height()));
    record.SetPair(11, 0, 0);
    const Control* root = const_cast<ControlContainer&>(container).RootContainer();
    const auto* rootContainer = dynamic_cast<const ControlContainer*>(root);
    // One above the highest id in the whole tree, not only in this container: a maximum of 7 gives
    // 8.
    record.SetValue(3, (rootContainer ? rootContainer->MaxControlId() : container.MaxControlId()) + 1);
    record.SetIfNot(26, container.ShapeCookie(), 0);
    record.SetIfNot(DrawBufferBit, container.DrawBuffer(), 0);
    if (setMask & SetMask_SpecialEffect)
        record.SetValue(17, container.SpecialEffect());
    if (container.GetFont() && !(*container.GetFont() == Font())) {
        data.font = BuildStdFont(*container.GetFont());
        record.SetValue(20, 0xFFFF);
    }
    // Has to run before the loop over the children, because BuildSite looks up the class of an
    // ActiveX control in this table.
    if (!parent)
        CollectClasses(container, data.classTable);
    const std::vector<ActiveXClassInfo>& classes = parent ? parent->classTable : data.classTable;
    for (const Spreadsheet::SharedPtr<Control>& child : container)
        if (child)
            data.sites.push_back(BuildSite(*child, classes));
    if (kind == KindFrame) {
        booleans |= CFormControlData::NoClassTable;
        if (const auto* frame = dynamic_cast<const Controls::Frame*>(&container); frame && !frame->Caption().empty())
            record.SetText(19, frame->Caption());
    }
    if (const DesignExtender* extender = container.GetDesignExtender()) {
        data.designExtender = RecordFromExtender(*extender);
        booleans |= CFormControlData::HasDesignExtender;
    }
    record.SetIfNot(6, booleans, CFormControlData::DefaultBooleans);
    // The table is kept even where NoClassTable stops it from being written, so that this result
    // can serve as the parent of containers nested deeper.
    if (parent)
        data.classTable = parent->classTable;
    return data;
}

void ApplySite(const Record& site, Spreadsheet::Vba::Control& control)
{
    using namespace form_control_detail;
    if (site.Has(0))
        control.SetName(site.Text(0));
    if (site.Has(1))
        control.SetTag(site.Text(1));
    if (site.Has(2))
        control.SetID(site.Value(2));
    if (site.Has(3))
        control.SetHelpContextID(site.Value(3));
    // The 16-bit index is sign-extended, so 0xFFFF becomes 0xFFFFFFFF, which BuildSite takes as no
    // tab index and does not write.
    if (site.Has(6))
        control.SetTabIndex(static_cast<std::uint32_t>(static_cast<std::int16_t>(site.Value(6))));
    if (site.Has(8)) {
        const auto [left, top] = site.Pair(8);
        // The vertical axis runs the other way in the model, so top changes its sign here and
        // again in BuildSite.
        control.SetPosition(HiMetricToModel(left), -HiMetricToModel(top));
    }
    if (site.Has(9))
        control.SetGroupID(static_cast<std::uint16_t>(site.Value(9)));
    if (site.Has(11))
        control.SetControlTipText(site.Text(11));
    if (site.Has(12))
        control.SetRuntimeLicKey(site.Text(12));
    if (site.Has(13))
        control.SetControlSource(site.Text(13));
    if (site.Has(14))
        control.SetRowSource(site.Text(14));
    const std::uint32_t flags = site.Value(4, DefaultSiteFlags);
    control.SetTabStop((flags & TabStopFlag) != 0);
    control.SetVisible((flags & VisibleFlag) != 0);
    control.SetAutoSize((flags & AutoSizeFlag) != 0);
    control.SetFitToParent((flags & FitToParentFlag) != 0);
    if (auto* button = dynamic_cast<Controls::Button*>(&control)) {
        button->SetDefault((flags & DefaultFlag) != 0);
        button->SetCancel((flags & CancelFlag) != 0);
    }
    if (control.Kind() == KindListBox)
        if (auto* list = dynamic_cast<Controls::ListData*>(&control))
            list->SetPreserveHeight((flags & PreserveHeightFlag) != 0);
    if (auto* container = dynamic_cast<ControlContainer*>(&control))
        container->SetSelectFirstChild((flags & SelectChildFlag) != 0);
}

// Counterpart of ApplySite: empty texts and default numbers are left out. For an ActiveX control,
// classTable must already contain its class, since the position found there becomes part of the
// kind: position 2 gives KindActiveX + 2.
Record BuildSite(const Spreadsheet::Vba::Control& control, const std::vector<ActiveXClassInfo>& classTable)
{
    using namespace form_control_detail;
    Record site;
    if (!control.Name().empty())
        site.SetText(0, control.Name());
    if (!control.Tag().empty())
        site.SetText(1, control.Tag());
    site.SetIfNot(2, control.ID(), 0);
    site.SetIfNot(3, control.HelpContextID(), 0);
    if (control.TabIndex() != 0xFFFFFFFFu)
        site.SetIfNot(6, control.TabIndex() & 0xFFFF, 0xFFFF);
    std::uint32_t kind = static_cast<std::uint32_t>(control.Kind());
    if (const auto* activeX = dynamic_cast<const Controls::ActiveX*>(&control)) {
        const auto at = std::find(classTable.begin(), classTable.end(), activeX->ClassInfo());
        kind = KindActiveX + static_cast<std::uint32_t>(at - classTable.begin());
    }
    site.SetValue(7, kind);
    site.SetPair(8, ModelToHiMetric(control.Left()), ModelToHiMetric(-control.Top()));
    site.SetIfNot(9, control.GroupID(), 0);
    if (!control.ControlTipText().empty())
        site.SetText(11, control.ControlTipText());
    if (!control.RuntimeLicKey().empty())
        site.SetText(12, control.RuntimeLicKey());
    if (!control.ControlSource().empty())
        site.SetText(13, control.ControlSource());
    if (!control.RowSource().empty())
        site.SetText(14, control.RowSource());

    std::uint32_t flags = (control.TabStop() ? TabStopFlag : 0u) | (control.Visible() ? VisibleFlag : 0u) |
                          (control.AutoSize() ? AutoSizeFlag : 0u) | (control.FitToParent() ? FitToParentFlag : 0u);
    // Containers carry PromoteControlsFlag and lack StreamedFlag, so their flags never equal the
    // default and are always written.
    if (const auto* container = dynamic_cast<const ControlContainer*>(&control)) {
        flags |= PromoteControlsFlag | (container->SelectFirstChild() ? SelectChildFlag : 0u);
    } else {
        flags |= StreamedFlag;
    }
    if (control.Kind() == KindCommandButton)
        if (const auto* button = dynamic_cast<const Controls::Button*>(&control))
            flags |= (button->Default() ? DefaultFlag : 0u) | (button->Cancel() ? CancelFlag : 0u);
    if (control.Kind() == KindListBox)
        if (const auto* list = dynamic_cast<const Controls::ListData*>(&control))
            flags |= list->PreserveHeight() ? PreserveHeightFlag : 0u;
    // A plain control with tab stop, visibility and auto size has 0x33 and gets no field 4;
    // without auto size it has 0x13, which is written.
    site.SetIfNot(4, flags, DefaultSiteFlags);
    return site;
}

bool IsContainerKind(std::int32_t kind) { return kind == KindFrame || kind == KindMultiPage || kind == KindUserForm; }

} // namespace VbStg::Forms
