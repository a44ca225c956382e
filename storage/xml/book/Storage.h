#pragma once
// The storage of the program's own XML book format, registered as ".xml".
// One format serves whole books and data files (the user's data of a book,
// tied to it by the book's document identifier).
//
// Loading reads the whole document first and checks it (well-formed; for a
// data file also its docID and that it holds data only), then applies it,
// so a bad file never leaves a half-changed book. Saving writes the whole
// document in memory, runs the same check over it and then the load itself
// into a book of its own (a save the load would refuse or fail on is
// refused, naming why) and replaces the file in one step, so a failed save
// leaves the old file as it was. Every failure leaves as
// Serialization::CException with a message for the user.

#include "workbook/Serialization.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
class FileBytes;
}

namespace Spreadsheet {
class Application;
}

namespace XmlStorage {

// The file operations the storage needs; tests put a failing one in.
class CFileLayer {
public:
    virtual ~CFileLayer() = default;
    // False when the file cannot be opened or read.
    virtual bool Read(const std::string& path, Platform::FileBytes& bytes);
    // Replaces the file whole; 0, or the errno of the failure.
    virtual int Replace(const std::string& path, const std::uint8_t* data, std::size_t size);
};

class CStorage : public Serialization::CStorage {
public:
    explicit CStorage(std::shared_ptr<CFileLayer> files = std::make_shared<CFileLayer>());

    bool SaveData(const std::u16string& path, Spreadsheet::Book& book) override;
    bool LoadData(const std::u16string& path, Spreadsheet::Book& book) override;
    bool CheckData(const std::u16string& path, Spreadsheet::Book& book) override;
    bool Load(const std::u16string& path, Spreadsheet::Book& book) override;
    bool LoadFromStream(Spreadsheet::ReadableStream& stream, Spreadsheet::Book& book) override;
    bool Save(const std::u16string& path, Spreadsheet::Book& book) override;

    // A book document or a data file as bytes, as Save and SaveData write it.
    static std::vector<std::uint8_t> Write(Spreadsheet::Book& book, bool dataFile);
    // Checks, then reads, a document held in memory; where names the source
    // in messages.
    static void Read(const std::vector<std::uint8_t>& bytes, Spreadsheet::Book& book, bool dataFile,
                     const std::u16string& where);

private:
    void LoadFile(const std::u16string& path, Spreadsheet::Book& book, bool dataFile, bool checkOnly = false);
    void SaveFile(const std::u16string& path, Spreadsheet::Book& book, bool dataFile);
    static void HoldDigest(Spreadsheet::Book& book, bool dataFile, const std::u16string& path, std::uint64_t digest);

    std::shared_ptr<CFileLayer> m_files;
};

inline constexpr const char16_t* Extension = u".xml";
inline constexpr const char16_t* Description = u"Velmora XML Spreadsheet";

// Registers the storage with the application's storages.
void Register(Spreadsheet::Application& application);

} // namespace XmlStorage
