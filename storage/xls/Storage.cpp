#include "storage/xls/Storage.h"

#include "storage/xls/Exceptions.h"
#include "storage/xls/LoadContext.h"
#include "storage/xls/LoadDriver.h"
#include "storage/xls/SaveDriver.h"
#include "model/SourceDigest.h"

#include "foundation/FilePaths.h"
#include "foundation/Assert.h"
#include "foundation/ComUtils.h"
#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Exception.h"
#include "platform/DigestedFile.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <new>

namespace Xls {

namespace {

// Runs a load or save, turning every failure into the storage's message.
template <class Operation>
void Guarded(const std::u16string& path, const char16_t* verb, Operation&& operation)
{
    try {
        operation();
    } catch (const Serialization::CException&) {
        throw;
    } catch (const Exceptions::CMissedContinueRecord&) {
        throw Serialization::CException(u"Continue record is missed.");
    } catch (const Exceptions::CUnexpectedEndOfData&) {
        throw Serialization::CException(u"Unable to load file. Data has been ended at unexpected position.");
    } catch (const Exceptions::CRecordNotFound& error) {
        throw Serialization::CException(u"Record of type: " + Load::DecimalText(error.Id()) + u" not found in stream.");
    } catch (const Exceptions::CMissedBoundSheetRecord&) {
        throw Serialization::CException(u"BoundSheet record is missed.");
    } catch (const Exceptions::CInvalidRecord& error) {
        throw Serialization::CException(u"Invalid record at data position: " + Load::DecimalText(error.Position()) +
                                        u"\nExpected record: " + Load::DecimalText(error.ExpectedId()) +
                                        u"\nLast loaded record: " + Load::DecimalText(error.LastId()));
    } catch (const Exceptions::CInvalidRepetition&) {
        throw Serialization::CException(u"Unable to load file. A record occurs more or fewer times than allowed.");
    } catch (const Exceptions::CException&) {
        throw Serialization::CException(u"Unable to load file. The workbook stream is damaged.");
    } catch (const ComUtils::CError& error) {
        throw Serialization::CException(u"Error when " + std::u16string(verb) + u" file '" + path + u"'. " +
                                        ComUtils::GetErrorText(error));
    } catch (const Platform::CompoundError& error) {
        const std::u16string why = Utils::DecodeUtf8(error.what());
        if (error.Code() == Platform::CompoundErrorCode::Corrupt)
            throw Serialization::CException(u"Error when " + std::u16string(verb) + u" file '" + path +
                                            u"'. The file is damaged: " + why);
        throw Serialization::CException(u"Error when " + std::u16string(verb) + u" file '" + path + u"'. " + why);
    } catch (const Spreadsheet::Exception& error) {
        throw Serialization::CException(error.Message());
    } catch (const CAssertException& error) {
        throw Serialization::CException(error.Message());
    }
}

// Books of the formats before BIFF8 are a bare record stream, not a
// compound file: the first record is their BOF. True for a bare BIFF8
// stream, which is read; false for a compound file.
bool IsBareBiff8OrRefuseOldBiff(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 4)
        return false;
    switch (bytes[0] | bytes[1] << 8) {
    case 0x0009: throw Serialization::CException(Load::OlderFormatMessage(u"BIFF2"));
    case 0x0209: throw Serialization::CException(Load::OlderFormatMessage(u"BIFF3"));
    case 0x0409: throw Serialization::CException(Load::OlderFormatMessage(u"BIFF4"));
    case 0x0809:
        if (Load::IsBareBiff8(bytes, size))
            return true;
        throw Serialization::CException(Load::OlderFormatMessage(u"BIFF5"));
    default: return false;
    }
}

bool Exists(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(Utils::SystemPath(path)), error);
}

} // namespace

bool CStorage::Load(const std::u16string& path, Spreadsheet::Book& book)
{
    if (!Exists(path))
        throw Serialization::CException(u"File '" + path + u"' doesn't exist.");
    // The file is read once, and only a regular file is (a pipe given as
    // the path would wait for a writer, a device never end): its first
    // record tells a bare stream from a compound file, and the digest is of
    // the very bytes loaded, so a file replaced after the read differs at
    // the save rather than matching the replacement.
    // The book holds the file open from here on: its save reads the
    // records it keeps through it, whatever is put at the path meanwhile.
    const std::string where = Utils::SystemPath(path);
    Platform::BulkBytes bytes;
    std::size_t size = 0;
    std::optional<Platform::DigestedFile> file = Platform::DigestedFile::Open(where, bytes, size);
    const auto hold = [&] {
        if (file)
            book.SetSourceFile(Spreadsheet::DigestPath(path), std::make_shared<Platform::DigestedFile>(std::move(*file)));
    };
    if (file && IsBareBiff8OrRefuseOldBiff(bytes.get(), size)) {
        Guarded(path, u"loading", [&] { Load::Book(Load::WrapBareStream(bytes.get(), size), path, book); });
        hold();
        return true;
    }
    const auto open = [&] {
        // A file that cannot be read is refused with the compound layer's
        // own message.
        if (!file)
            return Platform::CompoundFile::Open(where, Platform::CompoundAccess::Read);
        return Platform::CompoundFile::FromBytes(std::move(bytes), size, Platform::CompoundAccess::Read);
    };
    Guarded(path, u"loading", [&] { Load::Book(open(), path, book); });
    hold();
    return true;
}

void CStorage::LoadBytes(const std::vector<std::uint8_t>& bytes, const std::u16string& where, Spreadsheet::Book& book)
{
    if (IsBareBiff8OrRefuseOldBiff(bytes.data(), bytes.size())) {
        Guarded(where, u"loading", [&] { Load::Book(Load::WrapBareStream(bytes.data(), bytes.size()), where, book); });
        return;
    }
    Guarded(where, u"loading", [&] {
        const Platform::CompoundFile file =
            Platform::CompoundFile::FromBytes(bytes.data(), bytes.size(), Platform::CompoundAccess::Read);
        Load::Book(file, where, book);
    });
}

bool CStorage::Save(const std::u16string& path, Spreadsheet::Book& book)
{
    Guarded(path, u"saving", [&] { Save::Book(path, book); });
    return true;
}

void Register(Spreadsheet::Application& application)
{
    auto storage = Spreadsheet::MakeShared<CStorage>();
    storage->SetHidden(true);
    storage->SetLoadOnly(true);
    application.GetStorages().Add(u".xls", u"Microsoft Excel 2003 Workbook", storage);
}

} // namespace Xls
