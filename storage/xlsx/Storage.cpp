/*
 * Connects the workbook loader and the package writer to the storage interface, and registers a
 * storage for each of the two extensions.
 */
#include "storage/xlsx/Storage.h"

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/SaveDriver.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Exception.h"

bool CXlsmFormatStorage::Load(const std::u16string& path, Spreadsheet::Book& book)
{
    CXlsmStgLoader loader(book);
    // Nothing is caught here, so a failed load leaves as the loader's own exception and the result
    // is never false.
    loader.Load(path);
    return true;
}

bool CXlsmFormatStorage::Save(const std::u16string& path, Spreadsheet::Book& book)
{
    // Both exception types caught below reach the caller as one serialization error with the
    // message kept.
    try {
        Xlsm::Save::Book(path, book);
    } catch (const Spreadsheet::Exception& error) {
        throw Serialization::CException(error.Message());
    } catch (const CAssertException& error) {
        throw Serialization::CException(error.Message());
    }
    return true;
}

namespace Xlsm {

void Register(Spreadsheet::Application& application)
{
    const auto add = [&](const char16_t* extension, const char16_t* description) {
        // Made anew on each call, so the two extensions share no storage object.
        auto storage = Spreadsheet::MakeShared<CXlsmFormatStorage>();
        storage->SetHidden(true);
        storage->SetLoadOnly(true);
        application.GetStorages().Add(extension, description, storage);
    };
    add(u".xlsm", u"Microsoft Excel Macro-Enabled Workbook");
    add(u".xlsx", u"Microsoft Excel Workbook");
}

} // namespace Xlsm
