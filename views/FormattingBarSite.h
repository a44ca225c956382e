#pragma once
// The controller of the formatting bar on the Home tab: it makes the bar's
// controls, lays them out in the bar's frame when the main frame hands it
// over, shows the format of the active grid's selection in them and turns
// each command into a change of the worksheet (fonts, borders, fills,
// alignment, merging, number formats, the clipboard, inserting and deleting
// rows or columns, clearing).
//
// The controls come from a maker the ribbon implements, so the bar looks
// like the rest of the ribbon; the main frame owns one site for the run and
// feeds it the bar, the focused grid view and its form host.

#include "controls/Control.h"
#include "controls/DropDownWindows.h"
#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
class Clipboard;
class Datasheet;
namespace Vba {
class Control;
namespace Controls {
class ComboBox;
class DropImageButton;
class Frame;
class ImageButton;
} // namespace Controls
} // namespace Vba
} // namespace Spreadsheet

namespace VirtualForm {
class CFormImpl;
}

namespace VirtualControls {
class CControlVba;
class CDatasheetView;
} // namespace VirtualControls

namespace FormattingBar {

// Makes the bar's controls and the containers that arrange them: group rows
// lay their children out left to right, group columns top to bottom, and a
// separator is a thin divider.
class IControlMaker {
public:
    template <class T>
    using Made = Spreadsheet::SharedPtr<T>;

    virtual Made<Spreadsheet::Vba::Controls::ImageButton> CreateImageButton() = 0;
    virtual Made<Spreadsheet::Vba::Controls::ComboBox> CreateComboBox() = 0;
    virtual Made<Spreadsheet::Vba::Controls::DropImageButton> CreateDropImageButton() = 0;
    virtual Made<Spreadsheet::Vba::Controls::Frame> CreateGroupRow() = 0;
    virtual Made<Spreadsheet::Vba::Controls::Frame> CreateGroupColumn() = 0;
    virtual Made<Spreadsheet::Vba::Controls::Frame> CreateSeparator() = 0;

protected:
    ~IControlMaker() = default;
};

class CSite : public EventService::CReceiver,
              public VirtualControls::IColorPickerOwner,
              public VirtualControls::IPopupMenuOwner {
public:
    // The maker is used here and in SetBarView; it must outlive the site.
    explicit CSite(IControlMaker& maker);
    ~CSite() override;
    CSite(const CSite&) = delete;
    CSite& operator=(const CSite&) = delete;

    void OnEventFired(const EventService::CEvent& event) override;
    void OnEventQuery(EventService::CEvent& event) override;

    // Lays the controls out in the bar's frame (once) and brings the bar to
    // life; null forgets the bar.
    void SetBarView(VirtualControls::CControl* bar);
    void SetView(VirtualControls::CDatasheetView* view);
    // The host of the popups and colour pickers, whose key queries give the
    // bar its shortcuts; not owned.
    void SetFormHost(VirtualForm::CFormImpl* form);

    // IColorPickerOwner.
    Spreadsheet::Book* GetPickerBook() override;
    Spreadsheet::Color GetAutomaticColor(const std::u16string& key) override;
    std::u16string GetAutomaticCaption(const std::u16string& key) override;
    void OnColorPicked(const std::u16string& key, const Spreadsheet::Color& colour) override;
    void OnPickerClosed(const std::u16string& key) override;
    void OnPickerOpened(const std::u16string& key) override;

    // IPopupMenuOwner.
    void OnCommand(const std::u16string& tag) override;
    void OnPopupClosed(const std::u16string& popupName) override;
    void OnPopupOpened(const std::u16string& popupName) override;

    // The bar's control of the name ("btn.Bold", "cb.Format"); null for none.
    Spreadsheet::Vba::Control* FindControl(const std::u16string& name) const;
    // What a click on the named button does.
    void OnBarCommand(const std::u16string& name);
    // The font families offered; a test may set its own before the bar
    // view (null: the system's).
    void SetFontSource(std::vector<std::u16string> (*source)()) { m_fontSource = source; }
    const std::set<std::u16string>& FontNames() const { return m_fontNames; }
    const std::set<std::int32_t>& FontSizes() const { return m_fontSizes; }
    std::uint8_t BorderKind() const { return m_borderKind; }
    VirtualControls::CDatasheetView* View() const { return m_gridView; }
    VirtualControls::CControlVba* BarView() const { return m_barView; }

    void UpdateState();
    void UpdateFromSelection();

private:
    struct CControls;

    Spreadsheet::Datasheet* Worksheet() const;
    _st_range SelectionRange() const;
    Spreadsheet::Cell* FirstCell() const;
    void MakeControls();
    void BuildLayout(Spreadsheet::Vba::Controls::Frame& bar);
    void OnSheetChanged();
    void EnableAll();
    void DisableAll();
    void UpdatePasteButton();
    void ShowNumberFormat(std::uint16_t id);
    void EnumerateFonts();
    void FillFontLists();
    void BuildBordersPopup();
    void SetBorderKind(std::uint8_t kind);
    void StoreFillColor(const Spreadsheet::Color& colour);
    void StoreFontColor(const Spreadsheet::Color& colour);
    void ShowBordersPopup();
    void ShowColorPicker(const std::u16string& key, VirtualControls::CControl* view);
    bool ScreenPointBelow(VirtualControls::CControl* view, std::int32_t height, CPoint& screen) const;
    void WatchSheet(Spreadsheet::Datasheet* sheet);
    void WatchClipboard();

    bool ApplyAlignment(const std::u16string& name);
    void ApplyBorder();
    bool ApplyClipboard(const std::u16string& name);
    void ApplyFill();
    void ApplyFontColor();
    bool ApplyFontStyle(const std::u16string& name);
    bool ApplyNumberFormatCommand(const std::u16string& name);
    bool ApplyEditing(const std::u16string& name);
    void ApplyFontName();
    void ApplyFontSize();
    void ApplyNumberFormat();
    void ChangeDecimals(bool more);

    IControlMaker& m_maker;
    VirtualControls::CControlVba* m_barView = nullptr;
    std::uint8_t m_borderKind = 4;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>> m_controls;
    VirtualControls::CControl* m_borderView = nullptr;
    VirtualControls::CControl* m_fillView = nullptr;
    VirtualControls::CControl* m_fontColorView = nullptr;
    Spreadsheet::Color m_fillColor;
    Spreadsheet::Color m_fontColor;
    bool m_applying = false;
    std::set<std::int32_t> m_fontSizes;
    std::set<std::u16string> m_fontNames;
    VirtualForm::CFormImpl* m_form = nullptr;
    VirtualControls::CDatasheetView* m_gridView = nullptr;
    bool m_refreshing = false;
    // Held so that unsubscribing never meets a sheet already gone.
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> m_sheet;
    Spreadsheet::Clipboard* m_clipboard = nullptr;
    std::vector<std::u16string> (*m_fontSource)() = nullptr;
};

// The size box's text as points: the number to the nearest half point
// (10.5 is a size of its own), 6 to 409; 0 when the text is not a number or
// the size is out of range.
double ParseFontSize(const std::u16string& text);

} // namespace FormattingBar
