#pragma once
// The print bar: the printer, paper, copies, page-range, source,
// orientation, navigation, fit and zoom controls bound to one print preview
// and one book. The bar keeps each control's state (caption, tooltip,
// pushed, enabled, text, list and selection) and turns clicks, typing and
// choices into changes of the preview's source, the sheets' page settings
// and the print options; the ribbon that shows the controls reports what
// the user does by control name.

#include "foundation/EventReceiver.h"
#include "foundation/Invalid.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Sheet;
namespace Vba {
class Control;
class ControlContainer;
} // namespace Vba
} // namespace Spreadsheet

namespace PrintLib {

class CPreviewControl;
class CSelectSheetsDlg;

namespace PrintBar {

enum class Kind { ImageButton, ComboBox, Label, TextBox, SpinButton };

struct CControlState {
    std::u16string name;
    Kind kind = Kind::Label;
    std::u16string caption;
    std::u16string tooltip;
    bool toggle = false;
    bool pushed = false;
    bool enabled = true;
    std::u16string text; // text boxes
    std::vector<std::u16string> items;
    std::size_t selected = ::Utils::Invalid<std::size_t>;
    std::int32_t value = 0; // spin button
    std::int32_t width = 0; // 0: its own width
    // Image buttons: the icons (image registry ids), enabled and disabled.
    std::uint32_t image = ::Utils::Invalid<std::uint32_t>;
    std::uint32_t imageDisabled = ::Utils::Invalid<std::uint32_t>;
};

struct CPaper {
    const char16_t* name;
    std::int32_t code;
};

// Names of the controls without a name of their own in the ribbon.
inline constexpr char16_t kCopies[] = u"Edit.Copies";
inline constexpr char16_t kCopiesSpin[] = u"Spin.Copies";
inline constexpr char16_t kPageRange[] = u"Edit.PageRange";
inline constexpr char16_t kPageBox[] = u"Edit.Page";
inline constexpr char16_t kPageCount[] = u"Edit.PageCount";

class CSite : public EventService::CReceiver {
public:
    CSite();
    ~CSite() override;

    static const std::vector<CPaper>& PaperList();

    // Makes the controls through the ribbon factory and places them on the
    // tab in their groups; from then on the controls report to the bar and
    // show its states.
    void Setup(Spreadsheet::Vba::ControlContainer& tab);
    // Writes the states into the ribbon controls (after every change the bar
    // makes itself).
    void Publish();
    // The ribbon control of the name; null before Setup.
    Spreadsheet::Vba::Control* Model(const std::u16string& name) const;

    void SetPreview(CPreviewControl* preview);
    void SetBook(Spreadsheet::Book* book);
    CPreviewControl* Preview() const { return m_preview; }

    // A click of the named control.
    void Command(const std::u16string& name);
    // Typing in a text box: the page box, the page-range box.
    void OnTextChanged(const std::u16string& name, const std::u16string& text);
    // A choice in a combo box: printer, paper, collation.
    void OnSelectionChanged(const std::u16string& name, std::size_t index);
    // The copies spin button.
    void OnSpinChanged(std::int32_t value);

    void ApplyPageLayout(std::int32_t orientation);
    void ApplyPaperType(std::int32_t code);
    void SelectSheets();
    void SetupSourceButtons();
    void UpdateLayoutButtons();
    void UpdateIndicators();

    const CControlState& Control(const std::u16string& name) const;
    const std::vector<std::u16string>& Order() const { return m_order; }

    // Runs the select-sheets dialog; answers its result. Unset: the
    // dialog cannot be shown and the choice stays.
    std::function<int(CSelectSheetsDlg&)> runSelectSheets;
    // Opens the chosen printer's settings (the toolkit's print dialog unless
    // replaced); what is chosen there is not used by the job.
    std::function<void(const std::u16string& printer)> openPrinterSettings;

    void OnEventFired(const EventService::CEvent& event) override;

private:
    CControlState& State(const std::u16string& name);
    void Add(CControlState state);
    // The sheets the source prints, as the orientation and paper apply to.
    std::vector<Spreadsheet::Sheet*> SourceSheets() const;
    void UpdatePageBoxes();
    void UpdatePaper();
    void UpdatePrinters();
    void UpdateCopies();
    // True for the events of the bar's own controls, which publish what they
    // change themselves.
    bool OnControlEvent(const EventService::CEvent& event);

    std::map<std::u16string, CControlState> m_controls;
    std::vector<std::u16string> m_order;
    CPreviewControl* m_preview = nullptr;
    Spreadsheet::Book* m_book = nullptr;
    std::vector<Spreadsheet::Sheet*> m_watched;
    bool m_settingPaper = false;
    std::map<std::u16string, Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>> m_models;
    bool m_publishing = false;
};

} // namespace PrintBar

} // namespace PrintLib
