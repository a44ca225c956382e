#pragma once
// The save's new SupBook, ExternName and ExternSheet records from the book's
// external links (AppendExternalReferences of GlobalsRewrite.h), and its new
// Lbl records from the defined names (AppendNames).

#include "model/HyperlinkExternalLinks.h"
#include "storage/xls/LinkRecords.h"

#include <vector>

namespace Xls::Save {

// Turns one external link into its SupBook and ExternName records.
class CExtLinkProcessor : public Spreadsheet::Visitors::ExternalLinks::Item {
public:
    explicit CExtLinkProcessor(Records::CSupBook& supBook) : m_supBook(supBook) {}
    using Spreadsheet::Visitors::ExternalLinks::Item::Visit;

    void Visit(Spreadsheet::ExternalLinks::Source& source) override;
    void Visit(Spreadsheet::ExternalLinks::Book& book) override;
    void Visit(Spreadsheet::ExternalLinks::Addin& addin) override;

    // The ExternName records made, in order (the caller appends them).
    std::vector<Records::Ptr> externNames;

private:
    Records::CSupBook& m_supBook;
};

} // namespace Xls::Save
