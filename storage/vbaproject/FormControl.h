#pragma once
// The form record of a container's "f" stream (the container's own
// properties, the class table of ActiveX controls and one site record per
// child control) and the data records of the controls in its "o" stream.

#include "model/vba/OtherControls.h"
#include "storage/vbaproject/FormFont.h"

#include <optional>
#include <vector>

namespace Spreadsheet::Vba {
class Control;
class ControlContainer;
} // namespace Spreadsheet::Vba

namespace VbStg {

using Spreadsheet::Vba::Controls::ActiveXClassInfo;

// A form record with what follows it in "f".
struct CFormControlData {
    Forms::Record record;
    std::vector<std::uint8_t> mouseIcon;
    std::vector<std::uint8_t> picture;
    CFormFont font;
    std::vector<ActiveXClassInfo> classTable;
    std::vector<Forms::Record> sites;
    // Present when BooleanProperties bit 14 is set.
    std::optional<Forms::Record> designExtender;

    static constexpr std::uint32_t DefaultBooleans = 4; // enabled
    static constexpr std::uint32_t NoClassTable = 0x8000;
    static constexpr std::uint32_t HasDesignExtender = 0x4000;
    std::uint32_t Booleans() const { return record.Value(6, DefaultBooleans); }
};

namespace Forms {

// The kinds (class cache indexes) of the controls of a user form.
enum ControlKind : std::int32_t {
    KindUserForm = 7,
    KindImage = 12,
    KindFrame = 14,
    KindSpinButton = 16,
    KindCommandButton = 17,
    KindTabStrip = 18,
    KindLabel = 21,
    KindTextBox = 23,
    KindListBox = 24,
    KindComboBox = 25,
    KindCheckBox = 26,
    KindOptionButton = 27,
    KindToggleButton = 28,
    KindScrollBar = 47,
    KindMultiPage = 57,
    KindActiveX = 0x8000,
};

// False when "f" ended inside it; what was read stays.
bool ReadFormControl(std::span<const std::uint8_t> bytes, CFormControlData& data, unsigned codePage);
std::vector<std::uint8_t> WriteFormControl(const CFormControlData& data, unsigned codePage);

void ApplyFormControl(const CFormControlData& data, Spreadsheet::Vba::ControlContainer& container);
// The form record of a container; the class table is collected from the
// whole tree only when there is no parent record.
CFormControlData BuildFormControl(const Spreadsheet::Vba::ControlContainer& container,
                                  const CFormControlData* parent);

void ApplySite(const Record& site, Spreadsheet::Vba::Control& control);
Record BuildSite(const Spreadsheet::Vba::Control& control, const std::vector<ActiveXClassInfo>& classTable);

// A control record as read, with its pictures, font and column records.
struct ParsedRecord {
    Record record;
    std::vector<std::uint8_t> picture;
    std::vector<std::uint8_t> mouseIcon;
    CFormFontText font;
    std::vector<Record> columns;
};

// A TabStrip record: the strip's properties, one entry per tab in each
// string array, and one flags word per tab (bit 0 visible, bit 1 enabled).
struct TabStripRecord {
    Record record;
    std::vector<std::u16string> captions, tips, names, tags, accelerators;
    std::vector<std::uint8_t> mouseIcon;
    CFormFontText font;
    std::vector<std::uint32_t> flags;
};

TabStripRecord ReadTabStrip(RecordReader& in);
void WriteTabStrip(ByteWriter& out, TabStripRecord strip);

namespace control_records_detail {
ParsedRecord ParseCaptioned(RecordReader& in, bool label);
ParsedRecord ParseImage(RecordReader& in);
ParsedRecord ParseMorphData(RecordReader& in);
} // namespace control_records_detail

// The control's data record from "o" (the reader at its start); false when
// the kind has no record this reader knows.
bool ReadControl(RecordReader& in, const Record& site, Spreadsheet::Vba::Control& control, unsigned codePage);
// Appends the control's data record; false when the kind has none this
// writer knows.
bool WriteControl(ByteWriter& out, const Spreadsheet::Vba::Control& control);
// Whether a kind keeps its data in a sub-storage rather than in "o".
bool IsContainerKind(std::int32_t kind);

} // namespace Forms
} // namespace VbStg
