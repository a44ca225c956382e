/*
 * Carries out link actions on one book. Text is parsed by the book into a reference, which Select
 * then checks and applies to the active window; outside addresses are passed to the application.
 */
#include "model/HyperlinkFollowing.h"

#include "foundation/StringRef.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"

namespace Spreadsheet {

_st_ref BookHyperlinkServices::ResolveReference(const std::u16string& text)
{
    const std::string narrow = Utils::ToUtf8(text);
    return m_book.ReferenceFromText(Utils::CStringRef(narrow));
}

void BookHyperlinkServices::Select(const _st_ref& reference)
{
    if (!reference.IsArea() || reference.book != _st_ref::ThisBook || !reference.range.IsValid())
        return;
    // Each check from here on returns before the window is touched, so a target that cannot be
    // selected leaves the active sheet and selection as they were.
    Window* window = m_book.ActiveWindow();
    if (!window)
        return;
    Sheet* sheet = reference.sheet == _st_ref::NoSheet ? window->ActiveSheet() : m_book.GetSheets().Item(reference.sheet);
    // A hidden sheet stays hidden: a link does not reveal it.
    if (!sheet || !sheet->IsVisible())
        return;
    auto* datasheet = static_cast<Datasheet*>(sheet->Cast(Cast::TypeIdOf<Datasheet>()));
    if (!datasheet)
        return;
    // Rebuilt with the datasheet's own index, so a reference that named no sheet carries a real
    // one from here on.
    _st_ref target(datasheet->SheetIndex(), reference.range);
    if (target.range.IsSingleCell()) {
        for (const auto& [slot, merged] : datasheet->MergedRanges()) {
            // With A1:B2 merged, a link to B2 selects A1:B2.
            if (merged.Contains(target.range.first)) {
                target.range = merged;
                break;
            }
        }
    }
    window->ActiveSheet(datasheet);
    window->SetSelection(target);
}

void BookHyperlinkServices::FollowHyperlink(const std::u16string& address)
{
    if (Application* application = Application::Existing())
        application->FollowHyperlink(address);
}

} // namespace Spreadsheet
