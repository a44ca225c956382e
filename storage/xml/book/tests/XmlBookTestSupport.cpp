/*
 * Shared groundwork for the XML book tests: a sample document, a stream that reads from memory, a
 * fixture that sets up the application with a temporary folder, and helpers that inspect saved
 * text. Its largest part compares two books piece by piece and gathers a line for each mismatch,
 * so a test can expect an empty list and print whatever is in it. The fixture must exist before
 * books are created or loaded, because they come from the factory of the application it installs.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "storage/xml/save/RichTextWriter.h"
#include "storage/xml/save/SaveContext.h"

#include "foundation/Utf.h"
#include "model/DataView.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "model/vba/SheetViews.h"
#include "model/Table.h"
#include "model/ValidationRules.h"
#include "platform/FileSystem.h"
#include "workbook/Cell.h"
#include "workbook/Factory.h"
#include "workbook/FormulaOwners.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

namespace XmlBookTest {

// DemoWithSheet1 searches for the visibility value of the first sheet together with the closing of
// its empty tag. Changing either here means changing the literal there too.
const char* const DemoBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Book docID=\"demo-book-0001\" serial=\"5A\" title=\"Demo\">"
    "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Datasheet id=\"2\" name=\"Data\" /></Sheets></Contents>"
    "<Names><Name i=\"0\" n=\"TaxRate\">0.2</Name></Names>"
    "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" />"
    "<Datasheet id=\"2\" name=\"Data\" visibility=\"2380708062D011\" /></Sheets>"
    "</Book>";

// Answers a type query with the address of the matching base. The static_cast has to come before
// the conversion to void*, since the base part may sit at another address than the whole object;
// ids not handled here go on to Stream.
const void* CTextStream::Cast(unsigned typeId) const
{
    if (typeId == Spreadsheet::ReadableStream::TypeId())
        return static_cast<const Spreadsheet::ReadableStream*>(this);
    return Spreadsheet::Stream::Cast(typeId);
}

// Twin of the const overload; a type added to one has to be added to the other.
void* CTextStream::Cast(unsigned typeId)
{
    if (typeId == Spreadsheet::ReadableStream::TypeId())
        return static_cast<Spreadsheet::ReadableStream*>(this);
    return Spreadsheet::Stream::Cast(typeId);
}

// Copies what is left, up to the requested size, and returns that count. With 10 bytes of text and
// position 8, a request for 5 yields 2 and the next one 0, which marks the end. Since the position
// advances by no more than the remainder, the unsigned subtraction cannot wrap once it starts
// within the text.
std::size_t CTextStream::Read(std::size_t size, void* buffer)
{
    const std::size_t count = std::min(size, m_text.size() - m_position);
    std::memcpy(buffer, m_text.data() + m_position, count);
    m_position += count;
    return count;
}

namespace support_detail {

std::string Narrow(std::u16string_view text) { return Utils::ToUtf8(text); }

// The type number in front keeps values apart that print alike, such as the number 1 and the text
// 1.
std::string ValueText(const _st_variant& value)
{
    std::ostringstream out;
    out << static_cast<int>(value.Type()) << ":" << Narrow(value.ToString());
    return out.str();
}

// Collects mismatches instead of stopping at the first one. A scope string passed down by the
// caller becomes the start of each line, so a line tells where the difference lies but not the two
// values.
class CDifferences {
public:
    // Both arguments must have the same type, and equality is whatever its operator== says. For
    // floating-point values this means exact comparison without tolerance, and a NaN differs even
    // from another NaN.
    template <class T>
    void Compare(const std::string& what, const T& a, const T& b)
    {
        if (!(a == b))
            lines.push_back(what + " differs");
    }

    // Walks the names of a and looks each one up in b by its index, so storage order plays no
    // part. With indices 0 and 1 in a but 0 and 2 in b, the counts agree and the difference shows
    // as name 1 missing.
    void CompareNames(const std::string& scope, const Spreadsheet::Names& a, const Spreadsheet::Names& b)
    {
        Compare(scope + " name count", a.Count(), b.Count());
        for (const auto& [index, name] : a.Items()) {
            const Spreadsheet::DefinedName* other = b.ItemById(index);
            const std::string what = scope + " name " + std::to_string(index);
            if (!other) {
                lines.push_back(what + " missing");
                continue;
            }
            Compare(what + " text", name->Name(), other->Name());
            Compare(what + " value", ValueText(name->Value()), ValueText(other->Value()));
            Compare(what + " flags", name->LayerValue16(), other->LayerValue16());
            Compare(what + " formula", PackedBytes(*name), PackedBytes(*other));
        }
    }

    // The packed formula is available on the workbook layer's own name class. A name of another
    // class gives an empty result, the same as a name without a formula.
    static std::vector<std::uint8_t> PackedBytes(const Spreadsheet::DefinedName& name)
    {
        const auto* owner = dynamic_cast<const WbLib::CName<Spreadsheet::DefinedName>*>(&name);
        if (!owner)
            return {};
        const Packed::CArray items = owner->PackedItems();
        return items.data ? std::vector<std::uint8_t>(items.data, items.data + items.length) : std::vector<std::uint8_t>{};
    }

    // Copying into a vector makes the comparison go by content rather than by pointer. Null data
    // and zero length both turn into an empty vector and so count as equal.
    static std::vector<std::uint8_t> Bytes(const Packed::CArray& items)
    {
        return items.data ? std::vector<std::uint8_t>(items.data, items.data + items.length) : std::vector<std::uint8_t>{};
    }

    // Every cell by position with what the format carries of it, then the
    // merged areas and the range formulas.
    // The rtf element the cell's rich text is written as; empty without one.
    static std::string RichTextXml(const Spreadsheet::Cell& cell)
    {
        // Extra data, rich text and an owning book are all needed before the writer can run.
        // Without one of them the result is empty, which equals that of another cell lacking rich
        // text.
        const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
        if (!extra || !extra->richText || !cell.GetBook())
            return {};
        XmlLib::Stream::Write::CBytes sink;
        XmlStorage::Save::Writer writer(sink);
        // The save context takes a mutable book, hence the const_cast on a cell that is otherwise
        // just read.
        XmlStorage::Save::CContext context{const_cast<Spreadsheet::Book&>(*cell.GetBook())};
        // Going through the real save writer means two rich texts count as equal when they would
        // be saved alike, whatever their objects look like in memory.
        XmlStorage::Save::Impl::WriteRichText(
            writer, context, "rtf",
            static_cast<const Spreadsheet::RichText::Text*>(extra->richText->Cast(Spreadsheet::RichText::Text::TypeId())));
        // The bytes are taken from the sink after the flush, so output the writer still holds is
        // not lost from the comparison.
        writer.Flush(true);
        return std::string(sink.bytes.begin(), sink.bytes.end());
    }

    // Cells are matched by row and column, starting from those in a. The count comparison at the
    // top accounts for cells that exist in b alone. Merged areas, array formulas and shared
    // formulas follow, the formulas being paired by position.
    void CompareCells(const std::string& scope, const Spreadsheet::Datasheet& a, const Spreadsheet::Datasheet& b)
    {
        Compare(scope + " cell count", a.CellCount(), b.CellCount());
        a.ForEachCell([&](const Spreadsheet::Cell& x) {
            const std::string what = scope + " cell " + Narrow(_st_range(_st_point(x.RowIndex(), x.ColumnIndex())).ToString());
            const Spreadsheet::Cell* y = b.FindCell(x.RowIndex(), x.ColumnIndex());
            if (!y) {
                lines.push_back(what + " missing");
                // Leaves the callback for this cell; the walk goes on with the next one.
                return;
            }
            Compare(what + " value", ValueText(x.Value()), ValueText(y->Value()));
            Compare(what + " format", x.StyleIndex(), y->StyleIndex());
            // Leaves the Modified bit out on both sides, so an edited cell can match one that was
            // just loaded. The ~ operator works on int, and the cast brings the mask back to the 8
            // bits of the flags.
            const auto keptFlags = static_cast<std::uint8_t>(~Spreadsheet::Cell::Modified);
            Compare(what + " flags", x.GetFlags() & keptFlags, y->GetFlags() & keptFlags);
            Compare(what + " merged", x.MergedIndex(), y->MergedIndex());
            Compare(what + " formula text", x.FormulaText(), y->FormulaText());
            Compare(what + " rich text", RichTextXml(x), RichTextXml(*y));
            const auto* cx = WbLib::CCell::Of(&x);
            const auto* cy = WbLib::CCell::Of(y);
            // Ranks are not compared: opening a book calculates it afresh.
            if (cx && cy)
                Compare(what + " formula", Bytes(cx->PackedFormula()), Bytes(cy->PackedFormula()));
        });
        Compare(scope + " merged areas", a.MergedRanges(), b.MergedRanges());
        // The accessors for formula collections are not const; the cast serves to reach them and
        // the collections are just read.
        const Spreadsheet::ArrayFormulas& aa = const_cast<Spreadsheet::Datasheet&>(a).GetArrayFormulas();
        const Spreadsheet::ArrayFormulas& ab = const_cast<Spreadsheet::Datasheet&>(b).GetArrayFormulas();
        Compare(scope + " array formula count", aa.Count(), ab.Count());
        // Stops at the shorter list, because a differing count has been reported already. As pairs
        // go by position, one formula missing near the start makes the later pairs differ as well.
        for (std::uint32_t i = 0; i < std::min(aa.Count(), ab.Count()); ++i) {
            const auto* x = dynamic_cast<const WbLib::CArrayFormula<Spreadsheet::ArrayFormula>*>(aa.Item(i));
            const auto* y = dynamic_cast<const WbLib::CArrayFormula<Spreadsheet::ArrayFormula>*>(ab.Item(i));
            const std::string what = scope + " array formula " + std::to_string(i);
            Compare(what + " range", aa.Item(i)->Range(), ab.Item(i)->Range());
            // The ranges are compared for every pair; packed items and flags need both sides to be
            // of the workbook layer's class.
            if (x && y) {
                Compare(what + " items", Bytes(x->PackedItems()), Bytes(y->PackedItems()));
                Compare(what + " flags", x->LayerValue16(), y->LayerValue16());
            }
        }
        const Spreadsheet::SharedFormulas& sa = const_cast<Spreadsheet::Datasheet&>(a).GetSharedFormulas();
        const Spreadsheet::SharedFormulas& sb = const_cast<Spreadsheet::Datasheet&>(b).GetSharedFormulas();
        Compare(scope + " shared formula count", sa.Count(), sb.Count());
        for (std::uint32_t i = 0; i < std::min(sa.Count(), sb.Count()); ++i) {
            const auto* x = dynamic_cast<const WbLib::CSharedFormula<Spreadsheet::SharedFormula>*>(sa.Item(i));
            const auto* y = dynamic_cast<const WbLib::CSharedFormula<Spreadsheet::SharedFormula>*>(sb.Item(i));
            const std::string what = scope + " shared formula " + std::to_string(i);
            Compare(what + " range", sa.Item(i)->Range(), sb.Item(i)->Range());
            if (x && y) {
                Compare(what + " items", Bytes(x->PackedItems()), Bytes(y->PackedItems()));
                Compare(what + " flags", x->LayerValue16(), y->LayerValue16());
            }
        }
    }

    // Each window's flags and active sheet, and each worksheet view with its
    // panes.
    void CompareWindows(const Spreadsheet::Windows& a, const Spreadsheet::Windows& b)
    {
        // A book without windows writes none, and opening it makes one.
        if (a.Count() == 0)
            return;
        // Reached when a has at least one window. The early return works in one direction, so a
        // book with windows compared against one without is still reported.
        Compare("window count", a.Count(), b.Count());
        for (unsigned position = 0; position < std::min(a.Count(), b.Count()); ++position) {
            Spreadsheet::Window& x = *a.Item(position);
            Spreadsheet::Window& y = *b.Item(position);
            const std::string what = "window " + std::to_string(position);
            // 0xFFFF stands for no active sheet, which lets two windows without one compare equal
            // and avoids following a null pointer.
            const auto index = [](Spreadsheet::Sheet* sheet) { return sheet ? sheet->SheetIndex() : 0xFFFF; };
            Compare(what + " active sheet", index(x.ActiveSheet()), index(y.ActiveSheet()));
            // All four flags go into one comparison, so the line reported does not say which of
            // them differs.
            Compare(what + " flags",
                    std::vector{x.DisplayWorkbookTabs(), x.DisplayHorizontalScrollBar(), x.DisplayVerticalScrollBar(), x.Visible()},
                    std::vector{y.DisplayWorkbookTabs(), y.DisplayHorizontalScrollBar(), y.DisplayVerticalScrollBar(), y.Visible()});
            Compare(what + " tab split", x.TabSplit(), y.TabSplit());
            for (const auto& [sheet, view] : x.Views()) {
                const auto* dx = Spreadsheet::Cast::To<Spreadsheet::DataView>(view.Get());
                // Views of other kinds are passed over. The format does not store a chart sheet's
                // view, so looking for it in a reloaded book would report a false difference.
                if (!dx)
                    continue;
                // The key of the view map is also used as the number in the report; a view that is
                // absent or of another kind in y is listed as missing.
                const auto found = y.Views().find(sheet);
                const auto* dy = found == y.Views().end() ? nullptr : Spreadsheet::Cast::To<Spreadsheet::DataView>(found->second.Get());
                const std::string viewWhat = what + " view " + std::to_string(sheet);
                if (!dy) {
                    lines.push_back(viewWhat + " missing");
                    continue;
                }
                Compare(viewWhat + " zoom", dx->Zoom(), dy->Zoom());
                Compare(viewWhat + " split", std::pair(dx->SplitX(), dx->SplitY()), std::pair(dy->SplitX(), dy->SplitY()));
                Compare(viewWhat + " frozen", std::pair(dx->FrozenRows(), dx->FrozenColumns()),
                        std::pair(dy->FrozenRows(), dy->FrozenColumns()));
                Compare(viewWhat + " flags",
                        std::vector{dx->DisplayGridlines(), dx->DisplayHeadings(), dx->zeros, dx->hideSelection},
                        std::vector{dy->DisplayGridlines(), dy->DisplayHeadings(), dy->zeros, dy->hideSelection});
                Compare(viewWhat + " row height", dx->RowHeight(), dy->RowHeight());
                for (unsigned pane = 0; pane < Spreadsheet::View::PaneCount; ++pane) {
                    // This name hides the window's position from the outer loop; inside the pane
                    // loop it means the pane.
                    const auto position = static_cast<Spreadsheet::View::PanePosition>(pane);
                    using Layout = Spreadsheet::Vba::Controls::DatasheetLayout;
                    const auto* lx = Spreadsheet::Cast::To<Layout>(dx->Pane(position).Get());
                    const auto* ly = Spreadsheet::Cast::To<Layout>(dy->Pane(position).Get());
                    // Equals yields a bool, and comparing it with true turns a mismatch into a
                    // reported line. A pane that is not a datasheet layout on both sides is left
                    // out.
                    if (lx && ly)
                        Compare(viewWhat + " pane " + std::to_string(pane), lx->Equals(*ly), true);
                }
            }
        }
    }

    // Every module with what the format carries of it, and the forms' class
    // names.
    void CompareProject(const Spreadsheet::Vba::Project& a, const Spreadsheet::Vba::Project& b)
    {
        // Turns a project into a list of strings, one for each module with code and one for each
        // form. The lists are compared whole, so order counts and any mismatch gives the single
        // line saying that the project differs.
        const auto describe = [](const Spreadsheet::Vba::Project& project) {
            std::vector<std::string> modules;
            for (const auto& module : project.Modules()) {
                // A module without lines is treated as if it were not there, so a book holding an
                // empty module equals one that has none.
                if (!module || module->Lines().Count() == 0)
                    continue;
                const auto* object = dynamic_cast<const Spreadsheet::Vba::ObjectModule*>(module.Get());
                // The owner is reduced to 1 or 0, telling whether an object module has one but not
                // which. The module's code is included in full.
                modules.push_back(Narrow(module->Name()) + (object ? " object" : " code") + (module->Private() ? " private " : " ") +
                                  Narrow(module->StreamName()) + " owner " +
                                  std::to_string(object && object->Owner()) + ": " + Narrow(module->Code()));
            }
            for (const auto& form : project.Forms())
                modules.push_back("form " + Narrow(form->ClassName()) + " module " + std::to_string(form->Module() != nullptr));
            return modules;
        };
        Compare("project", describe(a), describe(b));
    }

    // Hyperlinks and comments by cell position.
    void CompareCellLinks(const std::string& scope, const Spreadsheet::Datasheet& a, const Spreadsheet::Datasheet& b)
    {
        // Entries whose link, comment or cell is null are left out, as they have no position to be
        // described by. For comments the text itself is not compared, just its number of blocks.
        const auto describe = [](const Spreadsheet::Datasheet& sheet) {
            std::vector<std::string> items;
            for (const auto& [cell, link] : sheet.GetHyperlinks().Items())
                if (link && link->GetCell())
                    items.push_back("link " + std::to_string(link->GetCell()->RowIndex()) + "," +
                                    std::to_string(link->GetCell()->ColumnIndex()) + " " + std::to_string(link->kind) + " " +
                                    Narrow(link->address) + " " + Narrow(link->text));
            for (const auto& [cell, comment] : sheet.Comments())
                if (comment && comment->GetCell())
                    items.push_back("comment " + std::to_string(comment->GetCell()->RowIndex()) + "," +
                                    std::to_string(comment->GetCell()->ColumnIndex()) + " " + Narrow(comment->Author()) +
                                    " blocks " + std::to_string(comment->GetText()->Count()));
            // Sorting removes the influence of the containers' own order. It goes by text, so row
            // 10 comes before row 2, which does no harm because both sides are sorted the same
            // way.
            std::sort(items.begin(), items.end());
            return items;
        };
        Compare(scope + " hyperlinks and comments", describe(a), describe(b));
    }

    // Counts only: the element tests compare the written elements.
    void CompareSheetRules(const std::string& scope, const Spreadsheet::Datasheet& a, const Spreadsheet::Datasheet& b)
    {
        // One count for each conditional format, in order, rather than a total: formats with 2 and
        // 1 rules differ from formats with 1 and 2, though both add up to 3.
        std::vector<unsigned> ruleCountsA;
        std::vector<unsigned> ruleCountsB;
        for (const auto& item : a.GetConditionalFormats())
            ruleCountsA.push_back(item->GetRules().Count());
        for (const auto& item : b.GetConditionalFormats())
            ruleCountsB.push_back(item->GetRules().Count());
        Compare(scope + " conditional-format rules", ruleCountsA, ruleCountsB);
        Compare(scope + " validation rule count", a.GetValidationRules().Count(), b.GetValidationRules().Count());
        Compare(scope + " table count", a.GetTables().Count(), b.GetTables().Count());
    }

    // Stays empty when no difference was found; otherwise the lines follow the order of the
    // checks.
    std::vector<std::string> lines;
};

} // namespace support_detail

// Runs from book properties through names and sheets to windows and the project, and returns the
// collected lines. The arguments are not interchangeable: names, cells and views are looked up
// from a in b, and window comparison is skipped when a has none.
std::vector<std::string> BookDifferences(const Spreadsheet::Book& a, const Spreadsheet::Book& b)
{
    support_detail::CDifferences d;
    auto& ma = const_cast<Spreadsheet::Book&>(a);
    auto& mb = const_cast<Spreadsheet::Book&>(b);
    d.Compare("docID", a.DocumentId(), b.DocumentId());
    d.Compare("serial", a.Serial(), b.Serial());
    d.Compare("name", a.Name(), b.Name());
    d.Compare("calculation mode", ma.GetCalculationProperties().Calculation(),
              mb.GetCalculationProperties().Calculation());
    d.Compare("function names", a.FunctionNames(), b.FunctionNames());
    const Spreadsheet::ProductInfo& pa = a.Product();
    const Spreadsheet::ProductInfo& pb = b.Product();
    d.Compare("product", std::vector{pa.company, pa.copyright, pa.product, pa.version},
              std::vector{pb.company, pb.copyright, pb.product, pb.version});
    d.CompareNames("book", ma.GetNames(), mb.GetNames());
    const Spreadsheet::Sheets& sa = a.GetSheets();
    const Spreadsheet::Sheets& sb = b.GetSheets();
    d.Compare("sheet count", sa.Count(), sb.Count());
    // The 32-bit counter makes Item look up by position from 0, so sheets are paired by their
    // place in the book and their sheet indices are compared as a value of their own.
    for (uint32_t position = 0; position < std::min(sa.Count(), sb.Count()); ++position) {
        const Spreadsheet::Sheet& x = *sa.Item(position);
        const Spreadsheet::Sheet& y = *sb.Item(position);
        const std::string what = "sheet " + std::to_string(position);
        d.Compare(what + " index", x.SheetIndex(), y.SheetIndex());
        d.Compare(what + " name", x.Name(), y.Name());
        d.Compare(what + " code name", x.CodeName(), y.CodeName());
        d.Compare(what + " visibility", x.Visibility(), y.Visibility());
        const auto* dx = dynamic_cast<const Spreadsheet::Datasheet*>(&x);
        const auto* dy = dynamic_cast<const Spreadsheet::Datasheet*>(&y);
        // A datasheet paired with another kind of sheet is reported here, and the datasheet
        // comparisons below are then skipped because one of the pointers is null.
        d.Compare(what + " kind", dx != nullptr, dy != nullptr);
        if (dx && dy) {
            d.Compare(what + " standard width", dx->StandardWidth(), dy->StandardWidth());
            d.Compare(what + " standard height", dx->StandardHeight(), dy->StandardHeight());
            d.CompareCells(what, *dx, *dy);
            d.CompareCellLinks(what, *dx, *dy);
            d.CompareSheetRules(what, *dx, *dy);
        }
        d.CompareNames(what, x.GetNames(), y.GetNames());
    }
    d.CompareWindows(ma.GetWindows(), mb.GetWindows());
    d.CompareProject(ma.GetProject(), mb.GetProject());
    return d.lines;
}

// The order matters: SetInstance has to take its hold on the application before Release gives up
// the reference from new. From then on app is a plain pointer that stays usable while the instance
// is set.
CXmlBookFixture::CXmlBookFixture() : app(new CMessageApplication)
{
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    // The comparisons above cast to WbLib classes to reach packed formulas, so the books under
    // test need to come from this factory.
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    app->SetChangeTracking(true);
    XmlStorage::Register(*app);
    std::string pattern = Platform::TempFolder() + "xmlbook-XXXXXX";
    // mkdtemp replaces the six X characters in the buffer itself, which is why the string must be
    // writable. If it fails, folder stays empty and the destructor has nothing to delete.
    folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Takes the error_code overload so that a folder that cannot be removed does not throw from a
// destructor. Change tracking is switched off while app is still held; clearing the instance comes
// last because app must not be used afterwards.
CXmlBookFixture::~CXmlBookFixture()
{
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
    app->SetChangeTracking(false);
    Spreadsheet::Application::SetInstance(nullptr);
}

Spreadsheet::SharedPtr<Spreadsheet::Book> CXmlBookFixture::NewBook()
{
    return Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
}

Spreadsheet::SharedPtr<Spreadsheet::Book> CXmlBookFixture::LoadText(const std::string& xml)
{
    auto book = NewBook();
    CTextStream stream(xml);
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed load marks the test
    // as failed but the book is still returned, so the caller carries on with it.
    EXPECT_TRUE(book->LoadFromStream(stream, u".xml", u"Packed"));
    return book;
}

std::u16string CXmlBookFixture::PathOf(const std::string& name) const { return Utils::DecodeUtf8(folder + "/" + name); }

void CXmlBookFixture::WriteText(const std::u16string& path, const std::string& text) const
{
    // A failed assertion leaves just this helper; the calling test is marked as failed but
    // continues with its next statement.
    ASSERT_TRUE(Platform::WriteWholeFile(Utils::ToUtf8(path), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string CXmlBookFixture::ReadText(const std::u16string& path) const
{
    std::vector<uint8_t> bytes;
    // A marker instead of a failure lets a test compare against it and tells an unreadable file
    // from an empty one, which gives an empty string.
    if (!Platform::ReadWholeFile(Utils::ToUtf8(path), bytes))
        return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

std::string CXmlBookFixture::SavedText(Spreadsheet::Book& book, bool dataFile)
{
    const std::vector<uint8_t> bytes = XmlStorage::CStorage::Write(book, dataFile);
    return std::string(bytes.begin(), bytes.end());
}

// Returns the first element of that name with its tags and content, or a marker in angle brackets
// when it is absent or has no end tag. It is a text search that does not count nesting, so it
// suits elements that do not contain their own kind.
std::string CXmlBookFixture::ElementText(const std::string& text, const std::string& name)
{
    size_t begin = text.find("<" + name);
    // Skips longer names that begin the same way. Looking for Name in <Names><Name i="0">, the hit
    // at 0 is followed by s, so the search moves on to 7, where a space follows.
    while (begin != std::string::npos && std::isalpha(static_cast<unsigned char>(text[begin + name.size() + 1])))
        begin = text.find("<" + name, begin + 1);
    if (begin == std::string::npos)
        return "<none>";
    const size_t empty = text.find("/>", begin);
    // The element is empty when the first /> closes the very first > after its start. In
    // <a><b/></a> the /> is at 5 but the first > at 2, so a is not taken for an empty element.
    if (empty != std::string::npos && empty + 1 == text.find('>', begin))
        return text.substr(begin, empty + 2 - begin);
    const size_t end = text.find("</" + name + ">", begin);
    // The 3 accounts for the characters </ and > around the name in the end tag.
    return end == std::string::npos ? "<unclosed>" : text.substr(begin, end + name.size() + 3 - begin);
}

// Opens up the empty element of the first sheet in DemoBook and puts children between its new
// start and end tags.
std::string CXmlBookFixture::DemoWithSheet1(const std::string& children)
{
    std::string text = DemoBook;
    const std::string tag = "visibility=\"521061C061D563\" />";
    // The tag has to be found: replace throws std::out_of_range for a position of npos, which ends
    // the test rather than running it on an unchanged document.
    text.replace(text.find(tag), tag.size(), "visibility=\"521061C061D563\">" + children + "</Datasheet>");
    return text;
}

// Loads randomly damaged copies of a saved document. Nothing is asserted about the outcome, so
// what is tested is that loading gets through them at all. A seed repeats the same damage within
// one build.
void CXmlBookFixture::LoadMutatedCopies(const std::string& saved, unsigned seed, int rounds)
{
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Book>> books;
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        std::string text = saved;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int edit = 0; edit < edits; ++edit) {
            // The size is read again for each edit, since earlier ones change it. The text must
            // not run empty, and as three edits can erase 24 bytes before the fourth, the saved
            // text has to be longer than that.
            const size_t at = random() % text.size();
            switch (random() % 3) {
            // Either one byte becomes a random value from 0 to 127, up to 8 bytes vanish, or a
            // piece of up to 16 bytes from the text itself is inserted. The last kind yields
            // repeated tags and attributes; erase and substr both stop at the end of the text.
            case 0: text[at] = static_cast<char>(random() % 128); break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, text.substr(random() % text.size(), 1 + random() % 16)); break;
            }
        }
        // Kept alive: a book the application made active must outlive it.
        books.push_back(NewBook());
        CTextStream stream(text);
        // The result is ignored because damaged text may be refused or may happen to remain
        // loadable.
        books.back()->LoadFromStream(stream, u".xml", u"Packed");
    }
}

// Lists the attributes of input, as name and quoted value, whose exact text does not occur in
// saved. It does not check which element carries them, and a value written differently, such as
// 0.50 for 0.5, counts as missing.
std::vector<std::string> AttributesMissingFrom(const std::string& input, const std::string& saved)
{
    std::vector<std::string> missing;
    for (size_t equals = input.find("=\""); equals != std::string::npos; equals = input.find("=\"", equals + 2)) {
        size_t begin = equals;
        // Walks back from the equals sign over letters, digits and underscores to the start of the
        // name.
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(input[begin - 1])) || input[begin - 1] == '_'))
            --begin;
        const size_t end = input.find('"', equals + 2);
        // Skips a match without a name or closing quote, and one whose name does not follow a
        // space. For xml:lang="en" the walk stops at the colon, so that attribute is left out.
        if (begin == equals || end == std::string::npos || input[begin - 1] != ' ')
            continue;
        // The leading space is part of the search text, so d="1" is not found inside id="1". It is
        // dropped again before the attribute is reported.
        const std::string attribute = input.substr(begin - 1, end + 1 - (begin - 1));
        if (saved.find(attribute) == std::string::npos)
            missing.push_back(attribute.substr(1));
    }
    return missing;
}

} // namespace XmlBookTest
