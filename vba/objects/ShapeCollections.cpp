/*
 * Gives VBA code a sheet's shapes as collections by kind, and a fill object that loads a picture
 * from disk. A member name enters through InvokeSheetShapes or GetSheetShape, MakeShapeCollection
 * picks the class for it, and that class's Holds decides which shapes belong. Without arguments
 * the collection is filled with its own list of matching pointers, which Item, Delete, Count and
 * the enumerator then work from; with arguments ItemOfSheet reads the sheet's list directly.
 * Changes go to the sheet's list, and the collection's own list follows only when Fill runs.
 */
#include "vba/objects/ShapeCollections.h"

#include "vba/objects/Range.h"

#include "vba/ValueReaders.h"

#include "foundation/FilePaths.h"
#include "foundation/CastVisitor.h"
#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "foundation/Units.h"
#include "model/ChartArea.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ShapeList.h"
#include "platform/FileSystem.h"
#include "platform/Picture.h"
#include "workbook/Guards.h"
#include "workbook/extractors/Selection.h"

#include <filesystem>
#include <system_error>

namespace VBE {

namespace shape_collections_detail {

// The parameter is already a CVbObject pointer, so passing "this" adjusts it to that base before
// it becomes untyped. The classes here also derive from Spreadsheet::Object, and the two bases
// need not share an address. Any other type id gets null.
const void* ShapeCollectionCast(const CVbObject* object, unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? object : nullptr;
}

bool ShapeCollectionMemberIs(const std::u16string& name, const char16_t* member)
{
    return Utils::EqualsNoCase(name, member);
}

// Whether a file of that name is there at all; reading it may still fail.
bool ShapeFileExists(const std::u16string& path)
{
    // With an error_code, exists returns false on trouble instead of throwing, so a path that
    // cannot be examined counts as a missing file.
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(Utils::SystemPath(path)), error);
}

bool ReadShapeFile(const std::u16string& path, std::vector<std::uint8_t>& bytes)
{
    return Platform::ReadWholeFile(Utils::SystemPath(path), bytes);
}

// Pixels at the screen's dots per inch in English Metric Units, truncated.
std::int32_t PixelsToEmu(int pixels, bool horizontal)
{
    const int dpi = Utils::GetScreenDpi(horizontal);
    // Guards the division below; the extent is then 0.
    if (dpi <= 0)
        return 0;
    // Multiplying first keeps the precision, and needs 64 bits because the product passes the
    // 32-bit limit above 2348 pixels. At 96 dpi, 100 pixels give 100 * 914400 / 96 = 952500.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * 914400 / dpi);
}

// The first cell of the first selected area of the sheet in the book's
// active window; the first cell of the sheet without one.
_st_point FirstSelectedCell(Spreadsheet::Sheet& sheet)
{
    if (auto* worksheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(&sheet)) {
        // A sheet that is not a Datasheet, or a selection that is no valid area, ends at row 0,
        // column 0, so the caller has a cell to anchor to either way.
        const _st_ref selected = SpreadsheetExtractors::ActiveCellOfSheet(*worksheet);
        if (selected.IsArea() && selected.range.IsValid())
            return selected.range.first;
    }
    return _st_point(0, 0);
}

} // namespace shape_collections_detail

using namespace shape_collections_detail;

// m_shapes stays empty until Fill runs, so a new collection has a Count of 0 and its own Item
// matches nothing.
CShapeObjects::CShapeObjects(std::u16string typeName, Spreadsheet::Sheet& sheet)
    : m_typeName(std::move(typeName)), m_sheet(&sheet), m_home(sheet.GetBook())
{
}

const void* CShapeObjects::Cast(unsigned typeId) const { return ShapeCollectionCast(this, typeId); }
void* CShapeObjects::Cast(unsigned typeId) { return const_cast<void*>(ShapeCollectionCast(this, typeId)); }

void CShapeObjects::Fill()
{
    // The sheet's list may have null entries; they are passed over here, which is why the other
    // methods use the elements of m_shapes without a test. The shared pointers keep a shape alive
    // after it has left the sheet.
    m_shapes.clear();
    for (const auto& shape : m_sheet->GetShapes())
        if (shape && Holds(*shape))
            m_shapes.push_back(shape);
}

void CShapeObjects::RaiseCollectionError(const std::u16string& member, const std::u16string& message) const
{
    RaiseMemberError(m_typeName + u"::" + member + u": " + message);
}

// A string is matched against the names ignoring case, and the first match wins; anything else is
// read as a 1-based number. A name that matches nothing is no error: found stays false and the
// caller decides. Callers must test found, since the returned shape count is not a valid position.
std::size_t CShapeObjects::FindShape(const CArguments& arguments, const std::u16string& member, bool& found) const
{
    found = false;
    const _st_variant* argument = arguments.Value(0);
    const _st_variant read = ResolveValue(argument, true);
    if (read.IsString()) {
        for (std::size_t i = 0; i < m_shapes.size(); ++i) {
            if (Utils::EqualsNoCase(m_shapes[i]->Name(), read.GetString())) {
                found = true;
                return i;
            }
        }
        return m_shapes.size();
    }
    const std::uint32_t index = ArgumentAs<std::uint32_t>(argument, 0, VariantType::Number);
    // With three shapes held, 3 gives position 2, while 0 and 4 raise. Testing for less than 1
    // first also keeps the unsigned subtraction below from wrapping.
    if (index < 1 || index > m_shapes.size()) {
        RaiseCollectionError(member, u"Invalid Index of item");
        return m_shapes.size();
    }
    found = true;
    return index - 1;
}

// Exactly one argument removes that shape; any other count, none included, removes every shape
// held. A name that matches nothing leaves doomed empty, so nothing is removed.
void CShapeObjects::Delete(const CArguments& arguments)
{
    const SpreadsheetExtractors::CScreenUpdatingLock quiet(false);
    // The shapes are gathered as shared pointers before the sheet's list changes, so each one
    // stays alive until the loop is done with it.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>> doomed;
    if (arguments.Count() == 1) {
        bool found = false;
        const std::size_t at = FindShape(arguments, u"Delete", found);
        if (found)
            doomed.push_back(m_shapes[at]);
    } else {
        doomed = m_shapes;
    }
    Spreadsheet::ShapeList& list = m_sheet->GetShapes();
    for (const auto& shape : doomed) {
        // Looked up afresh for each shape, because every removal moves the later ones down. An
        // index at or past the count means the shape is no longer in the list and is skipped.
        const unsigned index = list.IndexOf(shape.Get());
        if (index < list.Count())
            list.RemoveAt(index);
    }
    Fill();
}

std::unique_ptr<Enumerator::CObject> CShapeObjects::Enumerator()
{
    // The walk owns its copy of the pointers and a reference to the sheet, so it does not depend
    // on the collection staying alive or unchanged.
    class CShapeWalk : public Enumerator::CObject {
    public:
        CShapeWalk(Spreadsheet::Sheet& sheet, std::vector<Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>> shapes,
                   const Spreadsheet::BookHandle& home)
            : m_sheet(&sheet), m_shapes(std::move(shapes)), m_home(home)
        {
        }
        bool Next(_st_variant& element) override
        {
            // Asked before the sheet is touched: once the book has gone the loop simply ends.
            if (m_home.Gone())
                return false;
            while (m_next < m_shapes.size()) {
                // The position moves on before the test, so a removed shape is passed once and not
                // tried again on the next call.
                Spreadsheet::Shapes::Shape* shape = m_shapes[m_next++].Get();
                if (m_sheet->GetShapes().Holds(shape)) {
                    element.SetObject(shape, true);
                    return true;
                }
            }
            return false;
        }
        // Starts over on the same copied list; shapes added to the sheet since then do not appear.
        void Reset() override { m_next = 0; }

    private:
        Spreadsheet::SharedPtr<Spreadsheet::Sheet> m_sheet;
        std::vector<Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>> m_shapes;
        Spreadsheet::BookHandle m_home;
        std::size_t m_next = 0;
    };
    return std::make_unique<CShapeWalk>(*m_sheet, m_shapes, m_home);
}

// Never looks at m_shapes, so it works on a collection made without Fill. As in FindShape, an
// unknown name leaves the result empty without an error, while a number out of range raises.
void CShapeObjects::ItemOfSheet(const CArguments& arguments, _st_variant& result) const
{
    result.Clear();
    if (arguments.Count() != 1)
        return RaiseCollectionError(u"Item", u"Invalid Arguments");
    const Spreadsheet::ShapeList& list = m_sheet->GetShapes();
    const _st_variant* argument = arguments.Value(0);
    const _st_variant read = ResolveValue(argument, true);
    if (read.IsString()) {
        for (const auto& shape : list)
            if (shape && Holds(*shape) && Utils::EqualsNoCase(shape->Name(), read.GetString())) {
                result.SetObject(shape.Get(), true);
                return;
            }
        return;
    }
    const std::uint32_t index = ArgumentAs<std::uint32_t>(argument, 0, VariantType::Number);
    Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape> found;
    // When all shapes belong and the list has no null entries, the number maps straight to a list
    // position. Otherwise the matching shapes must be counted: for Pictures on a list of picture,
    // null, chart, picture, index 2 finds the fourth entry.
    if (HoldsEveryShape() && list.NoEmptyPlaces()) {
        // Index 0 must not reach the subtraction, where it would wrap to the largest unsigned
        // value; it becomes null and raises below.
        found = index >= 1 ? list.Item(index - 1) : nullptr;
    } else if (index >= 1) {
        std::uint32_t seen = 0;
        for (const auto& shape : list)
            if (shape && Holds(*shape) && ++seen == index) {
                found = shape;
                break;
            }
    }
    if (!found)
        return RaiseCollectionError(u"Item", u"Invalid Index of item");
    result.SetObject(found.Get(), true);
}

// Returns whether the name is known, not whether the call succeeded: Item with a wrong argument
// count raises and still returns true. The result is cleared even for an unknown name.
bool CShapeObjects::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    result.Clear();
    if (ShapeCollectionMemberIs(name, u"Item")) {
        if (arguments.Count() != 1)
            return RaiseCollectionError(u"Item", u"Invalid Arguments"), true;
        bool found = false;
        const std::size_t at = FindShape(arguments, u"Item", found);
        if (found)
            result.SetObject(m_shapes[at].Get(), true);
    } else if (ShapeCollectionMemberIs(name, u"Delete")) {
        Delete(arguments);
        result = true;
    } else if (ShapeCollectionMemberIs(name, u"Insert")) {
        Insert(arguments, result);
        // The base Insert does nothing, so for kinds without their own version the call answers
        // True. The same goes for an Insert that returned early without setting an object.
        if (result.IsEmpty())
            result = true;
    } else {
        return false;
    }
    return true;
}

bool CShapeObjects::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (ShapeCollectionMemberIs(name, u"Count")) {
        result = static_cast<double>(m_shapes.size());
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

void CShapes::Insert(const CArguments&, _st_variant&) { RaiseCollectionError(u"Insert", u"Not implemented."); }

bool CPictures::Holds(const Spreadsheet::Shapes::Shape& shape) const
{
    return Spreadsheet::Cast::To<Spreadsheet::Shapes::Image>(&shape) != nullptr;
}

// Everything that can fail on the file is settled before a shape is created, so a bad path or
// picture leaves the sheet unchanged. An empty name returns quietly, without an error.
void CPictures::Insert(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return RaiseCollectionError(u"Insert", u"Wrong number of arguments. 1 expected.");
    const std::u16string file = TextOf(arguments.Value(0));
    if (file.empty())
        return;
    if (!ShapeFileExists(file))
        return RaiseCollectionError(u"Insert", u"File '" + file + u"' doesn't exist.");
    // A file the picture decoder cannot read would make an empty shape of
    // no size that nobody could see or pick.
    std::vector<std::uint8_t> bytes;
    const auto picture = ReadShapeFile(file, bytes) ? Platform::Picture::Decode(bytes) : nullptr;
    if (!picture)
        return RaiseCollectionError(u"Insert", u"Unable to load picture '" + file + u"'.");

    // Adopt takes over the new shape from the factory, so an early return below releases it.
    auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(
        Spreadsheet::Factory::Current().CreateShape(Spreadsheet::Shapes::Image::KindCode));
    auto* image = Spreadsheet::Cast::To<Spreadsheet::Shapes::Image>(shape.Get());
    if (!image)
        return;
    image->SetPictureData(std::move(bytes));
    const _st_point cell = FirstSelectedCell(Sheet());
    image->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(cell.row, 0, cell.column, 0));
    Spreadsheet::Shapes::Transformation& transformation = image->GetTransformation();
    // Cleared first so that nothing but the two extents is set. Width and height use separate dpi
    // values; at 96 dpi both ways, 192 by 96 pixels become 1828800 by 914400.
    transformation = {};
    transformation.extentWidth = PixelsToEmu(picture->Width(), true);
    transformation.extentHeight = PixelsToEmu(picture->Height(), false);
    // Added last, once data, anchor and size are in place. This collection's own list is not
    // refilled, so its Count does not include the new picture.
    Sheet().GetShapes().Add(shape);
    result.SetObject(shape.Get(), true);
}

bool CDropDowns::Holds(const Spreadsheet::Shapes::Shape& shape) const
{
    return Spreadsheet::Cast::To<Spreadsheet::Shapes::ComboBox>(&shape) != nullptr;
}

bool CListBoxes::Holds(const Spreadsheet::Shapes::Shape& shape) const
{
    return Spreadsheet::Cast::To<Spreadsheet::Shapes::ListControl>(&shape) != nullptr;
}

bool CChartObjects::Holds(const Spreadsheet::Shapes::Shape& shape) const
{
    return Spreadsheet::Cast::To<Spreadsheet::Charts::Area>(&shape) != nullptr;
}

Spreadsheet::SharedPtr<CShapeObjects> MakeShapeCollection(Spreadsheet::Sheet& sheet, const std::u16string& name,
                                                          bool fill)
{
    Spreadsheet::SharedPtr<CShapeObjects> collection;
    if (ShapeCollectionMemberIs(name, u"Shapes"))
        collection = Spreadsheet::SharedPtr<CShapeObjects>::Adopt(new CShapes(sheet));
    else if (ShapeCollectionMemberIs(name, u"Pictures"))
        collection = Spreadsheet::SharedPtr<CShapeObjects>::Adopt(new CPictures(sheet));
    else if (ShapeCollectionMemberIs(name, u"DropDowns"))
        collection = Spreadsheet::SharedPtr<CShapeObjects>::Adopt(new CDropDowns(sheet));
    else if (ShapeCollectionMemberIs(name, u"ListBoxes"))
        collection = Spreadsheet::SharedPtr<CShapeObjects>::Adopt(new CListBoxes(sheet));
    else if (ShapeCollectionMemberIs(name, u"ChartObjects"))
        collection = Spreadsheet::SharedPtr<CShapeObjects>::Adopt(new CChartObjects(sheet));
    // Filling has to wait until the object is complete: Fill calls Holds, which is pure virtual in
    // the base class and could not be reached from its constructor.
    if (collection && fill)
        collection->Fill();
    return collection;
}

bool InvokeSheetShapes(Spreadsheet::Sheet& sheet, const std::u16string& name, const CArguments& arguments,
                       _st_variant& result)
{
    // Naming one item reads the sheet's list: a loop over the items then
    // costs a look-up each, not a copy of the collection each.
    const Spreadsheet::SharedPtr<CShapeObjects> collection = MakeShapeCollection(sheet, name, arguments.Count() == 0);
    // An unknown name returns before the result is cleared, so the caller's value is left as it
    // was.
    if (!collection)
        return false;
    result.Clear();
    if (arguments.Count() == 0)
        result.SetObject(collection.Get(), true);
    else
        collection->ItemOfSheet(arguments, result);
    return true;
}

// Collection names come first, so a shape named "Pictures" cannot be reached this way. Among
// shapes with the same name the first in list order wins.
bool GetSheetShape(Spreadsheet::Sheet& sheet, const std::u16string& name, _st_variant& result)
{
    if (InvokeSheetShapes(sheet, name, CArguments(), result))
        return true;
    for (const auto& shape : sheet.GetShapes()) {
        if (shape && Utils::EqualsNoCase(shape->Name(), name)) {
            result.SetObject(shape.Get(), true);
            return true;
        }
    }
    return false;
}

namespace Shapes {

const void* CFill::Cast(unsigned typeId) const { return ShapeCollectionCast(this, typeId); }
void* CFill::Cast(unsigned typeId) { return const_cast<void*>(ShapeCollectionCast(this, typeId)); }

bool CFill::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    result.Clear();
    if (!ShapeCollectionMemberIs(name, u"UserPicture"))
        return false;
    UserPicture(arguments);
    return true;
}

void CFill::UserPicture(const CArguments& arguments)
{
    if (arguments.Count() != 1)
        return RaiseMemberError(u"Fill::UserPicture: Wrong number of arguments.");
    const std::u16string file = ToString(arguments.Value(0));
    // An empty path also ends here with the error, unlike in CPictures::Insert, where it is
    // ignored.
    if (!ShapeFileExists(file))
        return RaiseMemberError(u"Fill::UserPicture: File '" + file + u"' doesn't exist.");
    // Read first, so that a file that cannot be read leaves the fill alone.
    std::vector<std::uint8_t> bytes;
    if (!ReadShapeFile(file, bytes))
        return RaiseMemberError(u"Fill::UserPicture: Unable to load file '" + file + u"'.");
    namespace Style = Spreadsheet::Shapes::Style;
    Style::Style& style = m_shape->GetStyle();
    // The visitor yields the current fill if it is a picture fill, and null for another kind or no
    // fill at all. An existing picture fill is kept and just gets new data; otherwise a new one
    // replaces what was there.
    Utils::CCastVisitor<Style::FillBlip, Spreadsheet::Visitors::Shapes::Style::Fill> cast;
    if (Style::Fill* fill = style.GetFill())
        fill->Accept(cast);
    Spreadsheet::SharedPtr<Style::FillBlip> blip(cast.Result());
    if (!blip) {
        blip = Spreadsheet::MakeShared<Style::FillBlip>();
        style.SetFill(blip);
    }
    blip->SetData(std::move(bytes));
}

// Both values are constants, whatever the shape's real fill is; -1 is the number VBA uses for
// True.
bool CFill::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (ShapeCollectionMemberIs(name, u"TextureTile")) {
        result = 0.0;
        return true;
    }
    if (ShapeCollectionMemberIs(name, u"Visible")) {
        result = -1.0;
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

} // namespace Shapes

} // namespace VBE
