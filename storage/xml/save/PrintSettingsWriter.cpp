/*
 * Writes the parts of a sheet that concern printing and protection, along with its embedded
 * objects, background picture and tab colour. The public functions take the sheet, read one part
 * of it and write that part's element, and they share no state, so they do not depend on each
 * other. Header items and protection options come in several classes, which two visitors turn into
 * elements. Values that stand for "not set" are mostly left out, so a reader must supply the same
 * defaults.
 */
#include "storage/xml/save/PrintSettingsWriter.h"

#include "storage/xml/save/ColorWriter.h"

#include "model/OleObject.h"
#include "model/PrintHeaders.h"
#include "model/PrintSettings.h"
#include "model/ProtectionOptions.h"
#include "model/Sheet.h"

#include <string>

namespace XmlStorage::Save::Impl {

namespace Headers {

namespace Header = Spreadsheet::Print::Header;

// Writes each header and footer item as its element.
class CVisitor : public Spreadsheet::Visitors::Print::HeaderItem {
public:
    // Keeps a reference, so the writer must outlive the visitor; WriteSection makes one for each
    // section and drops it at the end.
    explicit CVisitor(Writer& writer) : m_writer(writer) {}

    void Visit(const Header::Text& item) override
    {
        m_writer.WriteElement("Text", [&] { m_writer.WriteAttribute("Val", item.text); });
    }
    void Visit(const Header::Color& item) override
    {
        // The colour is written in the children callback, unlike the plain values of the other
        // items, which are attributes.
        m_writer.WriteElement("Color", [] {}, [&] { WriteColor(m_writer, "Val", item.color); });
    }
    void Visit(const Header::FontName& item) override
    {
        m_writer.WriteElement("FontName", [&] {
            m_writer.WriteAttribute("Name", item.face);
            m_writer.WriteAttribute("Type", item.style);
        });
    }
    void Visit(const Header::FontSize& item) override
    {
        m_writer.WriteElement("FontSize", [&] { m_writer.WriteAttribute("Val", item.size); });
    }
    void Visit(const Header::Picture& item) override
    {
        m_writer.WriteElement("Picture", [&] {
            m_writer.WriteAttribute("data", item.image);
            m_writer.WriteAttribute("height", item.height);
            m_writer.WriteAttribute("width", item.width);
        });
    }
    // These items carry no data of their own. The empty element says which field stands at this
    // place, and the page number, date or name itself is not stored.
    void Visit(const Header::CurrentPage&) override { Field("CurrentPage"); }
    void Visit(const Header::TotalPages&) override { Field("TotalPages"); }
    void Visit(const Header::Date&) override { Field("Date"); }
    void Visit(const Header::Time&) override { Field("Time"); }
    void Visit(const Header::FileName&) override { Field("FileName"); }
    void Visit(const Header::FilePath&) override { Field("FilePath"); }
    void Visit(const Header::SheetName&) override { Field("SheetName"); }

private:
    void Field(const char* name) { m_writer.WriteElement(name, [] {}); }

    Writer& m_writer;
};

// The items of an area are written in order, since together they make up the running text of that
// section.
void WriteSection(Writer& writer, const char* name, const Header::Area& area)
{
    if (area.Count() == 0)
        return;
    writer.WriteElement(name, [] {}, [&] {
        CVisitor visitor(writer);
        // Accept calls back the Visit overload for the item's own class, which writes the element.
        // Null items are skipped.
        for (const auto& item : area)
            if (item)
                static_cast<const Header::Item&>(*item).Accept(visitor);
    });
}

// A header that was never made and one that is empty are treated alike: neither leaves an element.
void WriteHeader(Writer& writer, const char* name, const Spreadsheet::SheetHeaders::HeaderPtr& header)
{
    if (!header || header->IsEmpty())
        return;
    writer.WriteElement(name, [] {}, [&] {
        // An empty section drops out by itself in WriteSection, so a header with text on the left
        // alone holds just a Left element.
        WriteSection(writer, "Center", header->Centre());
        WriteSection(writer, "Left", header->Left());
        WriteSection(writer, "Right", header->Right());
    });
}

} // namespace Headers

namespace print_settings_writer_detail {

// Writes the options of a worksheet; options of another kind write nothing.
class CProtectionVisitor : public Spreadsheet::Visitors::Protection::Options {
public:
    explicit CProtectionVisitor(Writer& writer) : m_writer(writer) {}
    // Both overloads end in Write, so the element is named "Datasheet" whichever kind of options
    // comes in.
    void Visit(const Spreadsheet::Protection::OptionsDatasheet& options) override
    {
        Write(options);
    }
    // A chart sheet's options are of the plain kind; they are stored in the
    // same element, and the reader makes options of the sheet's own kind.
    void Visit(const Spreadsheet::Protection::Options& options) override { Write(options); }

private:
    void Write(const Spreadsheet::Protection::Options& options)
    {
        m_writer.WriteElement("Datasheet", [&] {
            // Left out when empty, while flags and password below are written in every case.
            if (!options.AlgorithmName().empty())
                m_writer.WriteAttribute("algorithmName", options.AlgorithmName());
            m_writer.WriteAttribute("flags", static_cast<std::int32_t>(options.Flags()));
            m_writer.WriteAttribute("password", options.PasswordHash());
            // A password kept only as the package format's salted hash
            // would otherwise be lost, and the sheet unprotect without it.
            if (!options.hashValue.empty()) {
                // The salt and the spin count are needed to check a password against the hash, so
                // the three are written together or not at all.
                m_writer.WriteAttribute("hashValue", options.hashValue);
                m_writer.WriteAttribute("saltValue", options.saltValue);
                // The count is passed as decimal text. The temporary string lives until the end of
                // this statement, so the pointer is valid during the call but must not be kept.
                m_writer.WriteAttribute("spinCount", std::to_string(options.spinCount).c_str());
            }
        });
    }

    Writer& m_writer;
};

} // namespace print_settings_writer_detail

// Builds PageSettings with Margins and Paper inside it, and PaperSize inside Paper.
void WritePageSettings(Writer& writer, const Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
    writer.WriteElement(
        "PageSettings", [&] { writer.WriteAttribute("orientation", settings.orientation); },
        [&] {
            const Spreadsheet::Print::Margins& margins = settings.margins;
            writer.WriteElement("Margins", [&] {
                writer.WriteAttribute("bottom", margins.bottom);
                writer.WriteAttribute("footer", margins.footer);
                writer.WriteAttribute("header", margins.header);
                writer.WriteAttribute("left", margins.left);
                writer.WriteAttribute("right", margins.right);
                writer.WriteAttribute("top", margins.top);
            });
            writer.WriteElement(
                "Paper", [&] { writer.WriteAttribute("format", settings.format); },
                [&] {
                    // The size is worked out from the settings as a whole and stored next to the
                    // format number. The pair is copied into the inner lambda by init-captures, as
                    // structured bindings cannot be captured directly before C++20.
                    const auto [width, height] = Spreadsheet::Print::Paper::Size(settings);
                    writer.WriteElement("PaperSize", [&, width = width, height = height] {
                        writer.WriteAttribute("height", height);
                        writer.WriteAttribute("width", width);
                    });
                });
        });
}

void WritePageSetup(Writer& writer, const Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::PageSetup& setup = sheet.GetPageSetup();
    writer.WriteElement("PageSetup", [&] {
        // None means no limit on the number of pages in that direction, so the attribute is left
        // out; fitToPage itself is written either way.
        if (setup.FitToPagesTall() != Spreadsheet::PageSetup::None)
            writer.WriteAttribute("fitToHeight", setup.FitToPagesTall());
        writer.WriteAttribute("fitToPage", setup.FitToPage());
        if (setup.FitToPagesWide() != Spreadsheet::PageSetup::None)
            writer.WriteAttribute("fitToWidth", setup.FitToPagesWide());
        // -1 means that no scale is set.
        if (setup.Scale() != -1)
            writer.WriteAttribute("scale", setup.Scale());
        // DownThenOver is the default order, so a missing attribute has to be read as that.
        if (setup.Order() != Spreadsheet::PageSetup::DownThenOver)
            writer.WriteAttribute("order", setup.Order());
    }, [&] {
        // One element for each break, rows before columns, with the index as the model holds it.
        for (const std::int32_t row : setup.RowBreaks())
            writer.WriteElement("RowBreak", [&] { writer.WriteAttribute("at", row); });
        for (const std::int32_t column : setup.ColumnBreaks())
            writer.WriteElement("ColumnBreak", [&] { writer.WriteAttribute("at", column); });
    });
}

void WriteHeaderFooter(Writer& writer, const Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::SheetHeaders& headers = sheet.GetHeaders();
    // With no header or footer to store, the two flags are not written either.
    if (headers.IsEmpty())
        return;
    writer.WriteElement(
        "HeaderFooter",
        [&] {
            writer.WriteAttribute("alignWithMargins", headers.alignWithMargins);
            writer.WriteAttribute("differentFirst", headers.differentFirst);
        },
        [&] {
            // Each call leaves out its own element when that header or footer is absent or empty,
            // so no tests are needed here.
            Headers::WriteHeader(writer, "evenFooter", headers.evenFooter);
            Headers::WriteHeader(writer, "evenHeader", headers.evenHeader);
            Headers::WriteHeader(writer, "firstFooter", headers.firstFooter);
            Headers::WriteHeader(writer, "firstHeader", headers.firstHeader);
            Headers::WriteHeader(writer, "oddFooter", headers.oddFooter);
            Headers::WriteHeader(writer, "oddHeader", headers.oddHeader);
        });
}

void WriteProtection(Writer& writer, const Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::Protection::Options& options = sheet.GetProtection();
    // The Protection element is opened before the options are visited, so it is written for a
    // sheet of either kind.
    writer.WriteElement("Protection", [] {}, [&] {
        print_settings_writer_detail::CProtectionVisitor visitor(writer);
        options.Accept(visitor);
    });
}

void WriteOleObjects(Writer& writer, const Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::OleObjects& objects = sheet.GetOleObjects();
    if (objects.Count() == 0)
        return;
    writer.WriteElement("OleObjects", [] {}, [&] {
        for (unsigned i = 0; i < objects.Count(); ++i) {
            const Spreadsheet::SharedPtr<Spreadsheet::OleObject>& object = objects.Item(i);
            // Count includes null entries, so they are skipped one by one here.
            if (!object)
                continue;
            writer.WriteElement("Object", [&] {
                writer.WriteAttribute("data", object->Data());
                writer.WriteAttribute("fileName", object->FileName());
                writer.WriteAttribute("progId", object->ProgId());
                // NoShape marks an object that is not tied to a shape; a reader must take the
                // missing attribute as that.
                if (object->ShapeId() != Spreadsheet::OleObject::NoShape)
                    writer.WriteAttribute("shapeId", object->ShapeId());
            });
        }
    });
}

void WriteBackgroundPicture(Writer& writer, const Spreadsheet::Sheet& sheet)
{
    const std::vector<std::uint8_t>& bytes = sheet.BackgroundPicture();
    // Stops before an empty BgPicture element would be written; otherwise the bytes go out as hex
    // text.
    if (bytes.empty())
        return;
    writer.WriteElement("BgPicture", [] {}, [&] { writer.WriteHex(bytes.data(), bytes.size()); });
}

void WriteTabColor(Writer& writer, const Spreadsheet::Sheet& sheet)
{
    // A kind-4 colour is drawn as automatic whatever its other fields hold.
    if (sheet.TabColor().Type != Spreadsheet::Color::Automatic)
        WriteColor(writer, "TabColor", sheet.TabColor());
}

} // namespace XmlStorage::Save::Impl
