#pragma once
// The Sheets element: one Datasheet or Chartsheet element per sheet, each
// filling the sheet of the book that its id names.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class Chartsheet;
class Datasheet;
} // namespace Spreadsheet

namespace XmlStorage::Load {

class CSheetsReader : public CObject {
public:
    CSheetsReader(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
};

// The attributes and children both sheet kinds have. An element whose first
// attribute is not id, or whose id names no sheet of its kind, touches no
// sheet: its attributes are ignored and its children skipped.
class CSheet : public CObject {
public:
    CSheet(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    ~CSheet() override;
    // Binds the sheet; false when it is not of the reader's kind.
    virtual bool Attach(Spreadsheet::Sheet& sheet) = 0;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override;
    void OnChild(Utils::CStringRef name) override;

protected:
    CContext& m_context;
    Spreadsheet::Sheet* m_sheet = nullptr;

private:
    void Find(Utils::CStringRef id);
    bool m_first = true;
};

class CDatasheet : public CSheet {
public:
    using CSheet::CSheet;
    bool Attach(Spreadsheet::Sheet& sheet) override;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override;
    void OnChild(Utils::CStringRef name) override;

private:
    // A data file carries a run-time sheet whole: its tables, validation
    // rules and conditional formats take the place of the sheet's, which
    // the same data opened before may have given it.
    bool ReplacesRunTimeLists() const;

    Spreadsheet::Datasheet* m_datasheet = nullptr;
};

class CChartsheet : public CSheet {
public:
    using CSheet::CSheet;
    bool Attach(Spreadsheet::Sheet& sheet) override;

private:
    Spreadsheet::Chartsheet* m_chartsheet = nullptr;
};

// The visibility as the scrambled attribute gives it: "visible" 0, "hidden"
// 1, anything else 2.
std::uint8_t VisibilityFromText(Utils::CStringRef plain);

} // namespace XmlStorage::Load
