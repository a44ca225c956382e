#pragma once
// What printing needs of a sheet: paper, margins and orientation, the page
// setup, the paper-size table, and the options of a print request. Lengths
// are thousandths of an inch.

#include "foundation/EventSender.h"
#include "foundation/EventType.h"
#include "foundation/Invalid.h"
#include "foundation/Object.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Spreadsheet::Print {

class Margins {
public:
    virtual ~Margins() = default;

    std::int32_t left = 700;
    std::int32_t right = 700;
    std::int32_t top = 750;
    std::int32_t bottom = 750;
    std::int32_t footer = 300;
    std::int32_t header = 300;
};

struct PageSettings {
    // A paper code of the printer paper list; 0 is the custom size.
    std::int32_t format = 1;
    std::int32_t customWidth = 0;
    std::int32_t customHeight = 0;
    Margins margins;
    // 0 portrait, 1 landscape.
    std::int32_t orientation = 0;
};

namespace Paper {

// (width, height) of the record's paper, portrait; an unknown code is
// Letter.
std::pair<std::int32_t, std::int32_t> Size(const PageSettings& settings);
// Copies the paper code and custom size when any of them differs.
void Assign(PageSettings& target, const PageSettings& source);

} // namespace Paper

// What a print request asks for.
class Options : public Spreadsheet::Object {
public:
    explicit Options(bool preview = false) : preview(preview) {}

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // The pages text of a request: "from-to", "from-" or empty.
    static std::u16string PagesText(std::int32_t from, bool hasFrom, std::int32_t to, bool hasTo);

    std::u16string activePrinter; // empty: the default printer
    bool flag = true;             // read by printing only
    bool collate = true;
    std::int32_t copies = 1;
    bool ignorePrintAreas = false;
    std::u16string pages; // empty: all pages
    bool preview;
    bool printToFile = false;
    std::u16string fileName;
};

} // namespace Spreadsheet::Print

namespace Spreadsheet {

namespace EventTypes {
// Object_Event<PageSetup>.
inline const EventService::EventType PageSetup_Changed;
} // namespace EventTypes

// Scaling and fitting of a sheet's pages.
class PageSetup : public Object, public EventService::CSender {
public:
    static constexpr std::int32_t None = -1;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    std::int32_t FitToPagesTall() const { return m_fitToHeight; }
    bool FitToPage() const { return m_fitToPage; }
    std::int32_t FitToPagesWide() const { return m_fitToWidth; }
    // Each fires PageSetup_Changed when the value changes.
    void SetFitToPagesTall(std::int32_t pages);
    void SetFitToPage(bool fit);
    void SetFitToPagesWide(std::int32_t pages);

    // Manual page breaks: the first row (column) of each page they start,
    // 0-based, ascending and each once. Row and column 0 start a page
    // anyway and are dropped. Each setter fires PageSetup_Changed when the
    // breaks change.
    const std::vector<std::int32_t>& RowBreaks() const { return m_rowBreaks; }
    const std::vector<std::int32_t>& ColumnBreaks() const { return m_columnBreaks; }
    void SetRowBreaks(std::vector<std::int32_t> firstRows);
    void SetColumnBreaks(std::vector<std::int32_t> firstColumns);

    // How the pages of a sheet cut both ways are numbered.
    enum PageOrder : std::int32_t { DownThenOver = 0, OverThenDown = 1 };
    // Percent.
    std::int32_t Scale() const { return m_scale; }
    std::int32_t Order() const { return m_order; }
    // Each fires PageSetup_Changed when the value changes.
    void SetScale(std::int32_t percent);
    void SetOrder(std::int32_t order);

private:
    void Changed();
    void SetBreaks(std::vector<std::int32_t>& breaks, std::vector<std::int32_t> starts);

    std::int32_t m_scale = 100;
    std::int32_t m_order = DownThenOver;
    std::int32_t m_fitToHeight = None;
    bool m_fitToPage = false;
    std::int32_t m_fitToWidth = None;
    std::vector<std::int32_t> m_rowBreaks;
    std::vector<std::int32_t> m_columnBreaks;
};

} // namespace Spreadsheet
