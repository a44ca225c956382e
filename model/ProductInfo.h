/*
 * Plain value record of five strings, empty by default.
 */
#pragma once
// The product information a book carries.

#include <string>

namespace Spreadsheet {

struct ProductInfo {
    // With the destructor and copies declared, no move is generated, so moving copies.
    virtual ~ProductInfo() = default;
    ProductInfo() = default;
    ProductInfo(const ProductInfo&) = default;
    ProductInfo& operator=(const ProductInfo&) = default;

    std::u16string company;
    std::u16string copyright;
    std::u16string further;
    std::u16string product;
    std::u16string version;
};

} // namespace Spreadsheet
