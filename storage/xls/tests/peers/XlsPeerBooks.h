#pragma once
// What the .xls peer tests share: a book loaded through our own storage.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Factory.h"

#include <gtest/gtest.h>

#include <string>

namespace XlsPeers {

// The book as our storage loads it, recalculated; null (and a failure)
// when the load fails.
inline Spreadsheet::SharedPtr<Spreadsheet::Book> LoadCalculated(Spreadsheet::Application& app,
                                                                const std::string& source)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    try {
        Xls::CStorage().Load(Utils::DecodeUtf8(source), *book);
    } catch (const Serialization::CException& error) {
        ADD_FAILURE() << Utils::ToUtf8(error.Message());
        return {};
    }
    book->SetFullPath(Utils::DecodeUtf8(source));
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    return book;
}

} // namespace XlsPeers
