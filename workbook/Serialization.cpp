#include "workbook/Serialization.h"

#include "workbook/BookImpl.h"
#include "workbook/Guards.h"
#include "workbook/LoadNotes.h"

#include "foundation/Assert.h"
#include "foundation/FilePaths.h"
#include "foundation/ObjectEvent.h"
#include "foundation/Stream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/BookEvents.h"
#include "model/Exception.h"
#include "platform/FileSystem.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>

namespace Serialization {


namespace serialization_detail {

using Spreadsheet::Application;

void Report(const std::u16string& message) { Application::Instance().MsgBox(message, 0, u""); }

Spreadsheet::Storages& Registry() { return Application::Instance().GetStorages(); }

bool IsLoadOnly(const Spreadsheet::Storage& storage) { return storage.hiddenUnlessAll; }

void FireBeforeSave(Spreadsheet::Book& book)
{
    book.FireEvent(Spreadsheet::Object_Event<Spreadsheet::Book>(&book, Spreadsheet::EventTypes::Book_BeforeSave));
}

// A string result of a file dialog; empty when the user cancelled.
std::u16string DialogPath(const _st_variant& result) { return result.IsString() ? std::u16string(result.GetString()) : std::u16string(); }

// The file name without folder and extension.
std::u16string FileTitle(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::u16string extension = Spreadsheet::PathExtension(name);
    name.resize(name.size() - extension.size());
    return name;
}

// The storage for a path's extension (from the last dot of its file name).
Spreadsheet::Storage* StorageForPath(std::u16string_view path)
{
    const std::u16string extension = Spreadsheet::PathExtension(path);
    return extension.empty() ? nullptr : FindStorage(extension);
}

// Forgets what an earlier or failed load noted, so that a message lists
// only this load's losses.
void ForgetLoadNotes(Spreadsheet::Book& book)
{
    if (WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(book))
        notes->Clear();
}

// The end of an open: what the load left out or changed, in one message.
void TellLoadNotes(Spreadsheet::Book& book)
{
    WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(book);
    if (!notes || notes->Empty())
        return;
    const std::u16string message = notes->Message();
    notes->Clear();
    Application::Instance().MsgBox(message, 48, u"");
}

// The one gate of every operation: whatever the storage or the book's own
// sequence throws (a refusal, a broken assertion, memory running out, any
// other failure) ends as a message that starts with what was refused, and
// the operation answers false. Nothing escapes to the caller.
template <class Body>
bool Guarded(const std::u16string& refusal, Body&& body)
{
    try {
        return body();
    } catch (const CException& failure) {
        Report(failure.Message());
    } catch (const CAssertException& failure) {
        Report(failure.Message());
    } catch (const Spreadsheet::Exception& failure) {
        Report(failure.Message());
    } catch (const std::bad_alloc&) {
        Report(refusal + u": there is not enough memory.");
    } catch (const std::exception& failure) {
        Report(refusal + u": " + Utils::DecodeUtf8(failure.what()));
    }
    return false;
}

// A path that names something other than a file (a pipe, which would wait
// for a writer without end; a device, which never ends; a folder) is
// refused before any storage opens it.
// A name no file can have (a NUL, an unpaired surrogate in it) is refused
// before any storage reads or writes: its UTF-8 would name another file.
void RefuseNoFileName(const std::u16string& path, const std::u16string& refusal)
{
    if (Utils::SystemPath(path).empty())
        throw CException(refusal + u": no file can have this name.");
}

void RefuseWhatIsNoFile(const std::u16string& path, const std::u16string& refusal)
{
    RefuseNoFileName(path, refusal);
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::u8path(Utils::SystemPath(path)), error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw CException(refusal + u": it is not a file.");
}

// The open sequence of every load: the notes of an earlier load forgotten,
// the storage read with events off and nothing drawn (the calculation mode
// held when the book keeps its own), then the book's load, its built-in
// styles, its name, Open with events on, and the load notes told. A refused
// read throws the refusal and tells no notes.
bool OpenBook(Spreadsheet::Book& book, const std::u16string& refusal, bool keepCalculationMode,
              const std::function<bool()>& read, const std::function<void()>& name)
{
    ForgetLoadNotes(book);
    const bool loaded = Guarded(refusal, [&] {
        {
            const SpreadsheetExtractors::CScreenUpdatingLock screen(false);
            const SpreadsheetExtractors::CEnableEventsLock events;
            // Ends first, setting the mode back.
            std::optional<SpreadsheetExtractors::CCalculationLock> calculation;
            if (keepCalculationMode)
                calculation.emplace(&book);
            const SpreadsheetExtractors::CModuleOrderHold modules(book);
            // A storage that answers false has loaded nothing the book can show.
            if (!read())
                throw CException(refusal);
        }
        book.Load();
        book.BuildBuiltinCellStyles();
        name();
        book.Open();
        TellLoadNotes(book);
        return true;
    });
    if (!loaded)
        ForgetLoadNotes(book);
    return loaded;
}

} // namespace serialization_detail

std::int32_t FindStorageIndex(std::u16string_view key)
{
    const unsigned index = serialization_detail::Registry().IndexOf(key);
    return index == Spreadsheet::Storages::None ? -1 : static_cast<std::int32_t>(index);
}

Spreadsheet::Storage* FindStorage(std::u16string_view key)
{
    const std::int32_t index = FindStorageIndex(key);
    return index < 0 ? nullptr : serialization_detail::Registry().Entries()[static_cast<std::size_t>(index)].storage.Get();
}

void CDispatch::SetSourcePath(Spreadsheet::Book& book, const std::u16string& path)
{
    book.SetFullPath(path);
    book.SetName(serialization_detail::FileTitle(path));
    // A later save copies what it does not write from this file, which
    // already stands where the rows and columns changed so far put it.
    if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book))
        impl->ForgetSourceChanges();
}

bool CDispatch::Load(Spreadsheet::Book& book, const std::u16string& path)
{
    Spreadsheet::Storage* storage = serialization_detail::StorageForPath(path);
    if (!storage)
        return false;
    // The whole open, Open's handlers included, draws nothing.
    const SpreadsheetExtractors::CScreenUpdatingLock screen(false);
    return serialization_detail::OpenBook(
        book, u"Can't load file '" + path + u"'", false,
        [&] {
            serialization_detail::RefuseWhatIsNoFile(path, u"Can't load file '" + path + u"'");
            return storage->Load(path, book);
        },
        [&] {
            // A bare file name names the book as it stands; the book keeps
            // the file's full path, which a save reads the source from again.
            if (path.find(u'/') == std::u16string::npos) {
                book.SetFullPath(Utils::DecodeUtf8(Platform::AbsolutePath(Utils::ToUtf8(path))));
                book.SetName(path);
            } else {
                SetSourcePath(book, path);
            }
        });
}

bool CDispatch::Load(Spreadsheet::Book& book, Spreadsheet::Stream& stream, const std::u16string& format,
                     const std::u16string& name)
{
    Spreadsheet::Storage* storage = FindStorage(format);
    auto* readable = static_cast<Spreadsheet::ReadableStream*>(stream.Cast(Spreadsheet::ReadableStream::TypeId()));
    if (!storage || !readable)
        return false;
    // The book keeps the calculation mode it had before, not one the stored
    // book asked for.
    return serialization_detail::OpenBook(
        book, u"Can't load '" + name + u"'", true, [&] { return storage->LoadFromStream(*readable, book); },
        [&] { book.SetName(name); });
}

bool CDispatch::Import(Spreadsheet::Book& book, const std::u16string& requested)
{
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    Spreadsheet::Storages& storages = serialization_detail::Registry();
    std::u16string path = requested;
    if (path.empty())
        path = serialization_detail::DialogPath(
            application.GetOpenFilename(storages.FileFilter(false, u".xml"), 1, u"", u"", false));
    if (path.empty())
        return false;
    Spreadsheet::Storage* storage = serialization_detail::StorageForPath(path);
    if (!storage) {
        serialization_detail::Report(u"Can't import file from this format:'" + path + u"'");
        return false;
    }
    const std::u16string refusal = u"Can't import file '" + path + u"'";
    return serialization_detail::Guarded(refusal, [&] {
        const SpreadsheetExtractors::CScreenUpdatingLock screen(false);
        const SpreadsheetExtractors::CEnableEventsLock events;
        const bool wasModified = book.IsModified();
        {
            // The end of the import (OnImported) applies every conditional
            // format once, after the load and the calculation.
            const SpreadsheetExtractors::CFormatRefreshHold formats(&book);
            {
                const SpreadsheetExtractors::CCalculationLock calculation(&book);
                serialization_detail::RefuseWhatIsNoFile(path, refusal);
                if (!storage->LoadData(path, book))
                    throw CException(refusal);
            }
            // The data's formulas join the book's in an order of its own (a
            // cell the file writes late may be read by one it wrote early):
            // they are calculated once all are in, as the book's mode asks.
            if (book.GetCalculationProperties().Calculation() == Spreadsheet::CalculationProperties::Automatic)
                book.Calculate(true, Spreadsheet::Book::NoSheet);
        }
        book.SetDataFilePath(path);
        if (!wasModified)
            book.SetModified(false, false);
        book.OnImported();
        return true;
    });
}

bool CDispatch::CheckImport(Spreadsheet::Book& book, const std::u16string& path)
{
    Spreadsheet::Storage* storage = serialization_detail::StorageForPath(path);
    if (!storage) {
        serialization_detail::Report(u"Can't import file from this format:'" + path + u"'");
        return false;
    }
    const std::u16string refusal = u"Can't import file '" + path + u"'";
    return serialization_detail::Guarded(refusal, [&] {
        if (!storage->CheckData(path, book))
            throw CException(refusal);
        return true;
    });
}

bool CDispatch::Export(Spreadsheet::Book& book, const std::u16string& requested)
{
    if (!book.IsModified())
        return false;
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    Spreadsheet::Storages& storages = serialization_detail::Registry();
    std::u16string path = requested;
    if (path.empty()) {
        // The data file it has, else the book's name: never the folder of a
        // book whose name is a path (the program's own).
        const std::u16string proposed = book.DataFilePath().empty()
                                            ? serialization_detail::FileTitle(book.Name()) + u".xml"
                                            : book.DataFilePath();
        path = serialization_detail::DialogPath(
            application.GetSaveAsFilename(proposed, storages.FileFilter(false, u".xml"), 1, u"", u""));
    }
    if (path.empty())
        return false;
    Spreadsheet::Storage* storage = serialization_detail::StorageForPath(path);
    const std::u16string refusal = u"Can't export file to this format:'" + path + u"'";
    if (!storage) {
        serialization_detail::Report(refusal);
        return false;
    }
    return serialization_detail::Guarded(u"Can't export file '" + path + u"'", [&] {
        serialization_detail::RefuseNoFileName(path, u"Can't export file '" + path + u"'");
        serialization_detail::FireBeforeSave(book);
        // A format that is only read must not report a save it never made.
        if (serialization_detail::IsLoadOnly(*storage)) {
            serialization_detail::Report(refusal);
            return false;
        }
        storage->SaveData(path, book);
        book.SetModified(false, false);
        book.SetDataFilePath(path);
        return true;
    });
}

bool CDispatch::SaveAs(Spreadsheet::Book& book, const std::u16string& requested)
{
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    Spreadsheet::Storages& storages = serialization_detail::Registry();
    std::u16string path = requested;
    if (path.empty()) {
        std::u16string filter;
        const std::u16string extension = Spreadsheet::PathExtension(book.FullPath());
        const std::int32_t entry = book.FullPath().empty() || extension.empty() ? -1 : FindStorageIndex(extension);
        if (entry >= 0) {
            const auto& found = storages.Entries()[static_cast<std::size_t>(entry)];
            filter = found.description + u" (*" + found.extension + u")|*" + found.extension + u"||";
        } else {
            filter = storages.FileFilter(false, u"");
        }
        if (!filter.empty())
            path = serialization_detail::DialogPath(application.GetSaveAsFilename(book.Name(), filter, 1, u"", u""));
    }
    if (path.empty())
        return false;
    Spreadsheet::Storage* storage = serialization_detail::StorageForPath(path);
    const std::u16string refusal = u"Can't save file in this format:'" + path + u"'";
    if (!storage) {
        serialization_detail::Report(refusal);
        return false;
    }
    return serialization_detail::Guarded(u"Can't save file '" + path + u"'", [&] {
        serialization_detail::RefuseNoFileName(path, u"Can't save file '" + path + u"'");
        serialization_detail::FireBeforeSave(book);
        book.OnHook();
        if (serialization_detail::IsLoadOnly(*storage)) {
            serialization_detail::Report(refusal);
            return false;
        }
        storage->Save(path, book);
        book.SetModified(false, true);
        SetSourcePath(book, path);
        return true;
    });
}

bool CDispatch::Save(Spreadsheet::Book& book)
{
    if (!book.FullPath().empty())
        return SaveAs(book, book.FullPath());
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    const std::u16string path = serialization_detail::DialogPath(application.GetSaveAsFilename(
        book.Name(), serialization_detail::Registry().FileFilter(false, u""), 1, u"", u""));
    return !path.empty() && SaveAs(book, path);
}

} // namespace Serialization
