#include "storage/xml/book/Storage.h"

#include "storage/xml/book/DocumentCheck.h"
#include "storage/xml/load/LoadContext.h"
#include "storage/xml/save/SaveContext.h"

#include "foundation/FilePaths.h"
#include "foundation/Assert.h"
#include "foundation/Stream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/SourceDigest.h"
#include "platform/FileSystem.h"
#include "workbook/Guards.h"
#include "workbook/LoadBudget.h"

#include <cstring>

namespace XmlStorage {

namespace storage_detail {

std::u16string LoadFailure(const std::u16string& where, const std::string& reason)
{
    return u"Can't load " + where + u": " + Utils::DecodeUtf8(reason);
}

std::u16string LoadFailure(const std::u16string& where, const std::u16string& reason)
{
    return u"Can't load " + where + u": " + reason;
}

std::u16string FileWhere(const std::u16string& path) { return u"file '" + path + u"'"; }

// Checks the document whole, then (unless only checking) applies it from
// `lastReading`, the same bytes, which may give back what the apply has
// read for the last time.
void CheckThenApply(const std::uint8_t* data, std::size_t size, XmlLib::Stream::Read::CMemory& lastReading,
                    Spreadsheet::Book& book, bool dataFile, const std::u16string& where, bool checkOnly = false)
{
    try {
        CDocumentSpent spent;
        {
            XmlLib::Stream::Read::CMemory source(data, size);
            Load::Parser parser(source);
            spent = CheckDocument(parser, book, dataFile);
        }
        if (checkOnly)
            return;
        // A data file's rows, as a book's, leave the rest to the lists
        // filled from them: the check knows the whole document, so lists
        // its controls fill as they are read spend that rest too. The
        // book's own load still stands beside an import's.
        if (dataFile)
            WbLib::LeaveToListsAfterImport(book, spent.bytes, spent.items);
        else
            WbLib::LeaveToLists(book, spent.bytes, spent.items);
        Load::Parser parser(lastReading);
        Load::CContext context{book, dataFile, nullptr, {}};
        Load::ReadDocument(parser, context);
    } catch (const XmlLib::Stream::Exceptions::CReaderException& failure) {
        throw Serialization::CException(LoadFailure(where, failure.what()));
    } catch (const Spreadsheet::Exception& failure) {
        throw Serialization::CException(LoadFailure(where, failure.Message()));
    } catch (const CAssertException& failure) {
        throw Serialization::CException(LoadFailure(where, failure.Message()));
    }
}

// The load's check over what a save is about to write: a document the
// check refuses is not written, so a save never leaves a file that cannot
// be opened again.
void CheckReopens(const std::vector<std::uint8_t>& bytes, const Spreadsheet::Book& book, bool dataFile,
                  const std::u16string& path)
{
    const std::u16string refused = u"Can't save file '" + path + u"': it could not be opened again: ";
    try {
        XmlLib::Stream::Read::CMemory source(bytes.data(), bytes.size());
        Load::Parser parser(source);
        CheckDocument(parser, book, dataFile);
    } catch (const XmlLib::Stream::Exceptions::CReaderException& failure) {
        throw Serialization::CException(refused + Utils::DecodeUtf8(failure.Description()));
    } catch (const Serialization::CException& failure) {
        throw Serialization::CException(refused + failure.Message());
    }
}

// The program's own load over what a save is about to write, into a book
// of its own: a document the load would refuse or fail to apply is not
// written, and the old file stays. A data file is applied onto the book
// as it would be saved now.
void CheckLoadsAgain(const std::vector<std::uint8_t>& bytes, Spreadsheet::Book& book, bool dataFile,
                     const std::u16string& path)
{
    const std::u16string refused = u"Can't save file '" + path + u"': it could not be opened again: ";
    const auto apply = [](const std::vector<std::uint8_t>& document, Spreadsheet::Book& into, bool data) {
        XmlLib::Stream::Read::CMemory source(document.data(), document.size());
        Load::Parser parser(source);
        Load::CContext context{into, data, nullptr, {}};
        context.trial = true;
        Load::ReadDocument(parser, context);
    };
    try {
        const SpreadsheetExtractors::CEnableEventsLock events;
        auto trial = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(
            Spreadsheet::Application::Instance().GetFactory().CreateBook());
        if (dataFile) {
            // The data is judged on the book it belongs to; a book whose own
            // document would not open again (its save says so) leaves the
            // data to the document check.
            try {
                apply(CStorage::Write(book, false), *trial, false);
            } catch (const std::exception&) {
                return;
            }
        }
        apply(bytes, *trial, dataFile);
    } catch (const XmlLib::Stream::Exceptions::CReaderException& failure) {
        throw Serialization::CException(refused + Utils::DecodeUtf8(failure.Description()));
    } catch (const Spreadsheet::Exception& failure) {
        throw Serialization::CException(refused + failure.Message());
    } catch (const CAssertException& failure) {
        throw Serialization::CException(refused + failure.Message());
    } catch (const Serialization::CException& failure) {
        throw Serialization::CException(refused + failure.Message());
    }
}

} // namespace storage_detail

bool CFileLayer::Read(const std::string& path, Platform::FileBytes& bytes)
{
    return Platform::ReadWholeFile(path, bytes);
}

int CFileLayer::Replace(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    return Platform::ReplaceFile(path, data, size);
}

CStorage::CStorage(std::shared_ptr<CFileLayer> files) : m_files(std::move(files)) {}

std::vector<std::uint8_t> CStorage::Write(Spreadsheet::Book& book, bool dataFile)
{
    XmlLib::Stream::Write::CBytes sink;
    Save::Writer writer(sink);
    Save::CContext context{book, dataFile};
    Save::WriteDocument(writer, context);
    return std::move(sink.bytes);
}

void CStorage::Read(const std::vector<std::uint8_t>& bytes, Spreadsheet::Book& book, bool dataFile,
                    const std::u16string& where)
{
    XmlLib::Stream::Read::CMemory source(bytes.data(), bytes.size());
    storage_detail::CheckThenApply(bytes.data(), bytes.size(), source, book, dataFile, where);
}

void CStorage::LoadFile(const std::u16string& path, Spreadsheet::Book& book, bool dataFile, bool checkOnly)
{
    Platform::FileBytes bytes;
    if (!m_files->Read(Utils::SystemPath(path), bytes))
        throw Serialization::CException(u"Can't open file '" + path + u"'");
    // The file's bytes are read twice, to check and to apply; the apply is
    // their last reading.
    XmlLib::Stream::Read::CMemory lastReading(bytes);
    storage_detail::CheckThenApply(bytes.Data(), bytes.Size(), lastReading, book, dataFile,
                                   storage_detail::FileWhere(path), checkOnly);
    if (!checkOnly)
        HoldDigest(book, dataFile, path, Spreadsheet::BytesDigest(bytes.Data(), bytes.Size()));
}

// The file as this book last read or wrote it: a save over its path refuses
// what another program (another copy of this one) wrote there since.
void CStorage::HoldDigest(Spreadsheet::Book& book, bool dataFile, const std::u16string& path, std::uint64_t digest)
{
    if (dataFile)
        book.SetDataFileDigest(Spreadsheet::DigestPath(path), digest);
    else
        book.SetSourceDigest(Spreadsheet::DigestPath(path), digest);
}

void CStorage::SaveFile(const std::u16string& path, Spreadsheet::Book& book, bool dataFile)
{
    const std::vector<std::uint8_t> bytes = Write(book, dataFile);
    storage_detail::CheckReopens(bytes, book, dataFile, path);
    storage_detail::CheckLoadsAgain(bytes, book, dataFile, path);
    if (dataFile)
        Spreadsheet::RefuseOverwritingReplacement(book.DataFileDigestPath(), book.DataFileDigest(), path, true);
    else
        Spreadsheet::RefuseOverwritingReplacement(book, path);
    if (const int error = m_files->Replace(Utils::SystemPath(path), bytes.data(), bytes.size()))
        throw Serialization::CException(u"Can't save file '" + path + u"': " + Utils::DecodeUtf8(std::strerror(error)));
    HoldDigest(book, dataFile, path, Spreadsheet::BytesDigest(bytes.data(), bytes.size()));
}

bool CStorage::SaveData(const std::u16string& path, Spreadsheet::Book& book)
{
    SaveFile(path, book, true);
    return true;
}

bool CStorage::LoadData(const std::u16string& path, Spreadsheet::Book& book)
{
    LoadFile(path, book, true);
    return true;
}

bool CStorage::CheckData(const std::u16string& path, Spreadsheet::Book& book)
{
    LoadFile(path, book, true, true);
    return true;
}

bool CStorage::Load(const std::u16string& path, Spreadsheet::Book& book)
{
    LoadFile(path, book, false);
    return true;
}

bool CStorage::LoadFromStream(Spreadsheet::ReadableStream& stream, Spreadsheet::Book& book)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    for (;;) {
        const std::size_t count = stream.Read(sizeof block, block);
        if (count == 0)
            break;
        bytes.insert(bytes.end(), block, block + std::min(count, sizeof block));
    }
    Read(bytes, book, false, u"the book");
    return true;
}

bool CStorage::Save(const std::u16string& path, Spreadsheet::Book& book)
{
    SaveFile(path, book, false);
    return true;
}

void Register(Spreadsheet::Application& application)
{
    application.GetStorages().Add(Extension, Description, Spreadsheet::MakeShared<CStorage>());
}

} // namespace XmlStorage
