#pragma once
// One fuzz input: the bytes as a package loaded into a new book by the load
// driver, and read whole into a package tree and written again, under small
// limits. Every failure must be the storage's own exception; anything else
// escaping, a crash or a hang is a finding. The caller provides the
// application with the workbook factory.

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/WorkbookPart.h"
#include "workbook/extractors/SharedStrings.h"

#include "foundation/Assert.h"
#include "foundation/SerializationError.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "platform/Zip.h"

#include <cstdint>
#include <vector>

inline void XlsxFuzzPackage(const uint8_t* data, size_t size)
{
    Platform::ZipLimits limits;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 8 << 20;
    limits.maxEntries = 2000;
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateBook());
    bool loaded = false;
    try {
        CXlsmStgLoader loader(*book, limits);
        // Small pieces, varied by the input, so the rows are read across
        // every kind of boundary between pieces.
        loader.partPieceSize = 1 + size % 509;
        loader.Load(std::vector<uint8_t>(data, data + size), u"fuzz");
        loaded = true;
    } catch (const Serialization::CException&) {
    } catch (const CAssertException&) {
    }
    try {
        Platform::ZipReader zip = Platform::ZipReader::FromBytes(data, size, limits);
        Xlsm::CRoot root;
        Xlsm::Load::ReadPackage(zip, root);
        // The style sheet, strings and worksheets rewritten from what the
        // load made of them.
        // The worksheets' rows are made while the package is written: the
        // strings they index live until then.
        SpreadsheetExtractors::CSharedStrings strings;
        if (loaded) {
            try {
                Xlsm::Save::Styles(root, *book);
                Xlsm::Save::SharedStrings(root, strings, *book);
                Xlsm::Save::Sheets(root, strings, *book);
            } catch (const CAssertException&) {
            }
        }
        Xlsm::Save::PackageBytes(root);
    } catch (const Platform::ZipError&) {
    } catch (const Spreadsheet::Exception&) {
    }
}
