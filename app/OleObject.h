#pragma once
// An embedded document of a sheet, opened with the desktop's program for
// its file. Compound-document objects need an object server, which this
// system has none of; any other bytes are written under the object's base
// file name into a private folder made for it and handed to the desktop
// (after the application's question about local files).

#include "model/OleObject.h"

#include <string>

namespace WinLib {

class COleObject : public Spreadsheet::OleObject {
public:
    COleObject() = default;
    COleObject(const COleObject&) = delete;
    COleObject& operator=(const COleObject&) = delete;
    // The written file and its folder go.
    ~COleObject() override;

    void Open() override;

    // The file written by the first Open; empty before.
    const std::string& WrittenPath() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

} // namespace WinLib
