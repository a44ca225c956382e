/*
 * Reads four small parts of a sheet. Each entry function runs a reader over the element, or calls
 * the colour reader, and puts the result into the sheet. Protection options and OLE objects are
 * built and filled by nested readers, one per child element, while binary content arrives as
 * hexadecimal text and is decoded to bytes before it is stored. Protection is set on the sheet
 * even when the element is empty.
 */
#include "storage/xml/load/SheetPartsReader.h"

#include "storage/xml/load/ColorReader.h"
#include "storage/xml/lib/Scramble.h"

#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/OleObject.h"
#include "model/ProtectionOptions.h"
#include "model/Sheet.h"

namespace XmlStorage::Load {

namespace sheet_parts_reader_detail {

// Collects the options without touching the sheet; ReadProtection hands them over afterwards. The
// element is called Datasheet for chart sheets as well, so the kind has to come from the caller.
class CProtectionReader : public CObject {
public:
    CProtectionReader(Parser& parser, bool datasheet) : CObject(parser), m_datasheet(datasheet) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Datasheet"))
            return;
        // Options of the sheet's own kind: a chart sheet's are the plain ones.
        if (m_datasheet)
            options = Spreadsheet::MakeShared<Spreadsheet::Protection::OptionsDatasheet>();
        else
            options = Spreadsheet::MakeShared<Spreadsheet::Protection::Options>();
        // A nested reader for the attributes of this one child. It writes straight into the
        // options made above, which are new for each child, so nothing carries over from an
        // earlier one.
        struct COptions : CObject {
            COptions(Parser& parser, Spreadsheet::Protection::Options& o) : CObject(parser), options(o) {}
            void OnAttribute(Utils::CStringRef attribute, Utils::CStringRef value) override
            {
                // The algorithm name, hash and salt are kept as the text that was read, and
                // nothing is computed from them here. The password attribute is a 16-bit number,
                // separate from hashValue.
                if (attribute.EqualsNoCase("algorithmName"))
                    options.SetAlgorithmName(value.ToWide());
                else if (attribute.EqualsNoCase("flags"))
                    options.SetFlags(static_cast<std::uint32_t>(value.ToInt()));
                else if (attribute.EqualsNoCase("password"))
                    options.SetPasswordHash(value.ToUShort());
                else if (attribute.EqualsNoCase("hashValue"))
                    options.hashValue = value.ToWide();
                else if (attribute.EqualsNoCase("saltValue"))
                    options.saltValue = value.ToWide();
                else if (attribute.EqualsNoCase("spinCount"))
                    options.spinCount = static_cast<std::uint32_t>(value.ToInt());
            }
            Spreadsheet::Protection::Options& options;
        } reader(m_parser, *options);
        m_parser.ReadElement(reader);
    }

    // Null after reading when the element had no Datasheet child; ReadProtection relies on this to
    // tell the cases apart.
    Spreadsheet::SharedPtr<Spreadsheet::Protection::Options> options;

private:
    bool m_datasheet;
};

class COleObjectReader : public CObject {
public:
    COleObjectReader(Parser& parser, Spreadsheet::OleObject& object) : CObject(parser), m_object(object) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("data")) {
            // An empty attribute does not call SetData, so the object keeps the data state it was
            // created with.
            if (!value.IsEmpty())
                m_object.SetData(XmlLib::HexToBytes(value));
        } else if (name.EqualsNoCase("fileName")) {
            m_object.SetFileName(value.ToWide());
        } else if (name.EqualsNoCase("progId")) {
            m_object.SetProgId(value.ToWide());
        } else if (name.EqualsNoCase("shapeId")) {
            m_object.SetShapeId(value.ToInt());
        }
    }

private:
    Spreadsheet::OleObject& m_object;
};

class COleObjectsReader : public CObject {
public:
    COleObjectsReader(Parser& parser, Spreadsheet::OleObjects& objects) : CObject(parser), m_objects(objects) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Object"))
            return;
        // The object is filled before it is inserted, so the collection receives it with its file
        // name, program id and shape id already set.
        auto object = Spreadsheet::SharedPtr<Spreadsheet::OleObject>::Adopt(
            Spreadsheet::Factory::Current().CreateOleObject());
        COleObjectReader reader(m_parser, *object);
        m_parser.ReadElement(reader);
        m_objects.Insert(object);
    }

private:
    Spreadsheet::OleObjects& m_objects;
};

class CBackgroundPictureReader : public CObject {
public:
    CBackgroundPictureReader(Parser& parser, Spreadsheet::Sheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnText(Utils::CStringRef text)
    {
        if (!text.IsEmpty())
            m_sheet.SetBackgroundPicture(XmlLib::HexToBytes(text));
    }

private:
    Spreadsheet::Sheet& m_sheet;
};

} // namespace sheet_parts_reader_detail

void ReadProtection(Parser& parser, Spreadsheet::Sheet& sheet)
{
    // Found once from the sheet's run-time type and used twice: for the options the reader makes
    // and for the default ones below.
    const bool datasheet = dynamic_cast<Spreadsheet::Datasheet*>(&sheet) != nullptr;
    sheet_parts_reader_detail::CProtectionReader reader(parser, datasheet);
    parser.ReadElement(reader);
    Spreadsheet::SharedPtr<Spreadsheet::Protection::Options> options = reader.options;
    if (!options) {
        // The model keeps options on every sheet; "no protection" is a new,
        // unprotected set of the sheet's kind.
        if (datasheet)
            options = Spreadsheet::MakeShared<Spreadsheet::Protection::OptionsDatasheet>();
        else
            options = Spreadsheet::MakeShared<Spreadsheet::Protection::Options>();
    }
    sheet.SetProtection(options);
}

void ReadOleObjects(Parser& parser, Spreadsheet::Sheet& sheet)
{
    sheet_parts_reader_detail::COleObjectsReader reader(parser, sheet.GetOleObjects());
    parser.ReadElement(reader);
}

void ReadBackgroundPicture(Parser& parser, Spreadsheet::Sheet& sheet)
{
    sheet_parts_reader_detail::CBackgroundPictureReader reader(parser, sheet);
    parser.ReadElement(reader);
}

void ReadTabColor(Parser& parser, Spreadsheet::Sheet& sheet) { sheet.SetTabColor(Impl::ReadColor(parser)); }

} // namespace XmlStorage::Load
