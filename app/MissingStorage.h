#pragma once
// The stand-in of a file format whose reader and writer are not part of the
// program yet: every operation fails with a message naming the format.

#include "workbook/Serialization.h"

#include <string>

namespace Quillan {

class CMissingStorage : public Serialization::CStorage {
public:
    explicit CMissingStorage(std::u16string description) : m_description(std::move(description)) {}

    bool SaveData(const std::u16string& path, Spreadsheet::Book& book) override;
    bool LoadData(const std::u16string& path, Spreadsheet::Book& book) override;
    bool Load(const std::u16string& path, Spreadsheet::Book& book) override;
    bool LoadFromStream(Spreadsheet::ReadableStream& stream, Spreadsheet::Book& book) override;
    bool Save(const std::u16string& path, Spreadsheet::Book& book) override;

private:
    [[noreturn]] void Refuse() const;
    std::u16string m_description;
};

} // namespace Quillan
