// The members of the sheet's shape collections, of the shapes, of a shape's
// fill and the sheet's protection members called with hostile arguments in
// a seeded order: each call ends in a result or a VBA run-time error.

#include "HostileCall.h"
#include "ObjectsFixture.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"
#include "model/ShapeList.h"

#include <random>

namespace VbaObjectsTest {

namespace shape_hostile_detail {

// The pool of arguments the test draws from: numbers at and past the 32-bit limits, empty and odd
// strings, Empty, booleans, an error value, an object variant holding null, and an array.
std::vector<_st_variant> ShapeHostileValues()
{
    // 4294967297 is 2^32 + 1, so a cut to 32 bits would turn it into 1 and pass it off as a valid
    // position. "b1" differs only in case from the button's name.
    std::vector<_st_variant> values{0,   -1,   2147483648.0, 4294967297.0, 1E300, -4142, 1,     u"",
                                    u"/", u"A1", u"b1",         _st_variant(), true,  false, u"x"};
    values.push_back(_st_variant::Error(7));
    values.push_back(std::u16string(300, u'p'));
    _st_variant nothing;
    nothing.SetObject(nullptr, false);
    values.push_back(nothing);
    _st_variant array;
    array.SetArray(2, 1).elements[0] = u"Pic";
    values.push_back(array);
    return values;
}

// The names are drawn without regard to the object reached, so a call may well ask a fill for
// Protect or a sheet for AddItem. "B1" and "Pic" are shapes of the test's sheet.
const std::vector<std::u16string> ShapeHostileMembers{
    u"Shapes",   u"Pictures", u"DropDowns",  u"ListBoxes", u"ChartObjects", u"Protect",     u"Unprotect",
    u"EnableSelection", u"Item", u"Count", u"Delete", u"Insert",    u"Fill",         u"UserPicture", u"Visible",
    u"Enabled",  u"Value",    u"Text",       u"Caption",   u"AddItem",      u"Select",      u"ScaleHeight",
    u"TextureTile", u"TypeName", u"B1", u"Pic"};

} // namespace shape_hostile_detail

using namespace shape_hostile_detail;

class VbaShapeHostile : public CObjectsFixture {};

TEST_F(VbaShapeHostile, EveryMemberSurvivesHostileArguments)
{
    std::string xml = BookXml("Sub Main()\nEnd Sub\n");
    const std::string sheet1 = "visibility=\"521061C061D563\">";
    xml.insert(xml.find(sheet1) + sheet1.size(),
               "<Shapes><Button id=\"1\" name=\"B1\" /><Image id=\"2\" name=\"Pic\" data=\"01\" />"
               "<ComboBox id=\"3\" name=\"Cb\" /><Text id=\"4\" name=\"Tb\" /><List id=\"5\" name=\"Lb\" />"
               "<Checkbox id=\"6\" name=\"Chk\" /><Note id=\"7\" name=\"Nt\" row=\"0\" col=\"0\" /></Shapes>");
    LoadXml(xml);
    const std::vector<_st_variant> values = ShapeHostileValues();
    // A fixed seed makes this generator give the same numbers in each run, so a failing round can
    // be repeated.
    std::mt19937 random(89);
    int errors = 0;
    for (int round = 0; round < 800; ++round) {
        // The object: the sheet, one of its collections, a shape, or a fill.
        _st_variant holder;
        holder.SetObject(&Sheet1(), true);
        VBE::CVbObject* object = VBE::VbObjectOf(holder);
        const unsigned depth = random() % 4;
        for (unsigned step = 0; step < depth && object; ++step) {
            static const char16_t* const paths[] = {u"Shapes", u"Pictures", u"DropDowns", u"ListBoxes", u"Cb",
                                                    u"Tb", u"Lb", u"Chk", u"Nt", u"B1", u"Fill"};
            _st_variant next;
            // A failed step ends the walk but keeps the last object reached, because holder is
            // replaced only after a success.
            if (!object->Invoke(paths[random() % std::size(paths)], VBE::CArguments(), next) || !VBE::VbObjectOf(next))
                break;
            holder = next;
            object = VBE::VbObjectOf(holder);
        }
        const std::u16string& name = ShapeHostileMembers[random() % ShapeHostileMembers.size()];
        // Later rounds start again from this sheet. Shapes and collections may still be deleted,
        // which leaves later walks shorter.
        if (holder.GetObject() == &Sheet1() && name == u"Delete")
            continue; // the sheet itself stays
        if (CallWithHostileArguments(*object, name, values, random))
            ++errors;
    }
    // Guards against a run in which no call was refused.
    EXPECT_GT(errors, 0);
}

} // namespace VbaObjectsTest
