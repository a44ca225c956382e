#include "app/OpenPackedBook.h"

#include "app/ImageList.h"
#include "app/PackedStorage.h"

#include "foundation/Utf.h"
#include "model/Application.h"

namespace Quillan {

namespace open_packed_detail {

void OpenFrom(CPackedStorage& storage, const std::string& programPath)
{
    // A damaged book is refused before anything sees a byte of it, so the
    // loader never reports a half-read document.
    CstSharedPtr<CPackedStream> book = storage.OpenEntry(0);
    if (!book || !storage.VerifyEntry(0))
        return;
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    LoadImageList(storage, application.GetCustomIcons());
    application.OpenBook(*book.Get(), u".xml", Utils::DecodeUtf8(programPath));
}

} // namespace open_packed_detail

void OpenPackedBook() { OpenPackedBook(Platform::RunningProgramPath()); }

void OpenPackedBook(const std::string& programPath)
{
    CPackedStorage storage;
    if (!programPath.empty() && storage.Open(programPath))
        open_packed_detail::OpenFrom(storage, programPath);
}

void OpenPackedBook(std::span<const std::uint8_t> programFile, const std::string& programPath)
{
    CPackedStorage storage;
    if (storage.OpenBytes(programFile))
        open_packed_detail::OpenFrom(storage, programPath);
}

} // namespace Quillan
