#pragma once
// Find and replace on the active worksheet of the active window: the
// commands, and the site that holds the controls the find dialog shows
// (a frame with the Find and Replace pages, the two boxes and four buttons).
// The commands read the boxes, act on the model and tell the user through
// the application's message box.

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Spreadsheet {
class Window;
namespace Vba::Controls {
class Button;
class Frame;
class Label;
class MultiPage;
class TextBox;
class UserForm;
} // namespace Vba::Controls
} // namespace Spreadsheet

namespace Tools::FindAndReplace {

// Selects the next cell after the window's active cell whose value text
// holds the text (or matches it as a Like pattern), wrapping round to the
// active cell itself; the cell found, invalid when none.
_st_ref FindNextInWindow(Spreadsheet::Window& window, std::u16string_view text);
// Replaces the text, ignoring case, in the value of the window's active
// cell; cells with formulas and array members are left alone. Whether the
// cell changed.
bool ReplaceInActiveCell(Spreadsheet::Window& window, std::u16string_view text, std::u16string_view replacement);
// From the active cell on, replaces the text in every matching cell once;
// the number of cells changed.
std::int32_t ReplaceAllInWindow(Spreadsheet::Window& window, std::u16string_view text,
                                std::u16string_view replacement);

inline constexpr char16_t kNotFound[] = u"We couldn't find what you are looking for.";
inline constexpr char16_t kNoMatch[] = u"We cannot find a match.";
inline constexpr char16_t kNothingReplaced[] = u"We couldn't find anything to replace.";

class CSite : public EventService::CReceiver {
public:
    CSite();
    ~CSite() override;

    // The one control the dialog shows: everything else is inside it.
    Spreadsheet::Vba::Controls::Frame& Root() const { return *m_frame; }
    Spreadsheet::Vba::Controls::TextBox& FindBox() const { return *m_findBox; }
    Spreadsheet::Vba::Controls::TextBox& ReplaceBox() const { return *m_replaceBox; }
    Spreadsheet::Vba::Controls::MultiPage& Pages() const { return *m_pages; }
    Spreadsheet::Vba::Controls::Button& CloseButton() const { return *m_close; }
    Spreadsheet::Vba::Controls::Button& FindButton() const { return *m_find; }
    Spreadsheet::Vba::Controls::Button& ReplaceButton() const { return *m_replace; }
    Spreadsheet::Vba::Controls::Button& ReplaceAllButton() const { return *m_replaceAll; }
    Spreadsheet::Vba::Controls::Label& ReplaceLabel() const { return *m_replaceLabel; }

    // Selects a page; the replace controls show only on the Replace page.
    void SelectPage(bool replace);
    bool OnReplacePage() const;
    // Places the controls in a frame of the size (thousandths of an inch).
    void Layout(int width, int height);

    // The buttons' commands; each does nothing while the find box is empty.
    void FindNext();
    void Replace();
    void ReplaceAll();

    // Called after a message, so that the dialog comes back in front.
    std::function<void()> bringToFront;

    void OnEventFired(const EventService::CEvent& event) override;

private:
    void Tell(const char16_t* text, int icon);
    void ShowReplaceControls(bool show);

    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Frame> m_frame;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::MultiPage> m_pages;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::UserForm> m_findPage;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::UserForm> m_replacePage;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Label> m_findLabel;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Label> m_replaceLabel;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::TextBox> m_findBox;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::TextBox> m_replaceBox;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_close;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_find;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_replace;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_replaceAll;
};

} // namespace Tools::FindAndReplace
