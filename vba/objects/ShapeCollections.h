#pragma once
// The collections of a sheet's shapes by kind (Shapes, Pictures, DropDowns,
// ListBoxes, ChartObjects): one implementation that differs in its type name,
// in which shapes it holds and in what Insert does. They hold the shapes as
// they were when the collection was made (and after its Delete); the items
// are the sheet's shape objects themselves. A collection made only to name
// one item holds nothing and finds it in the sheet's list. And a shape's Fill object,
// which loads a picture fill.

#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"
#include "model/BookHandle.h"
#include "model/Shape.h"
#include "model/Sheet.h"

#include <memory>
#include <string>
#include <vector>

namespace VBE {

class CShapeObjects : public Spreadsheet::Object, public CVbObject {
public:
    CShapeObjects(std::u16string typeName, Spreadsheet::Sheet& sheet);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    // Visits the shapes held when the loop began, passing over those the
    // body has removed from the sheet since: a body that deletes through
    // this collection (which refills it) neither skips a shape nor stops
    // on an index past the end.
    std::unique_ptr<Enumerator::CObject> Enumerator() override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }

    // Takes the sheet's shapes of this kind again, in list order.
    void Fill();
    std::size_t Count() const { return m_shapes.size(); }
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }

    // Item of a collection never filled, read from the sheet's list.
    void ItemOfSheet(const CArguments& arguments, _st_variant& result) const;

protected:
    virtual bool Holds(const Spreadsheet::Shapes::Shape& shape) const = 0;
    virtual bool HoldsEveryShape() const { return false; }
    virtual void Insert(const CArguments&, _st_variant&) {}

    Spreadsheet::Sheet& Sheet() const { return *m_sheet; }
    // The type name and the member, the start of every error message.
    void RaiseCollectionError(const std::u16string& member, const std::u16string& message) const;

private:
    // The position of the one argument (read as Item reads it), or the
    // shape count when none matches; raises for a number out of range.
    std::size_t FindShape(const CArguments& arguments, const std::u16string& member, bool& found) const;
    void Delete(const CArguments& arguments);

    std::u16string m_typeName;
    Spreadsheet::SharedPtr<Spreadsheet::Sheet> m_sheet;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>> m_shapes;
    Spreadsheet::BookHandle m_home;
};

class CShapes : public CShapeObjects {
public:
    explicit CShapes(Spreadsheet::Sheet& sheet) : CShapeObjects(u"Shapes", sheet) {}

protected:
    bool Holds(const Spreadsheet::Shapes::Shape&) const override { return true; }
    bool HoldsEveryShape() const override { return true; }
    void Insert(const CArguments&, _st_variant&) override;
};

class CPictures : public CShapeObjects {
public:
    explicit CPictures(Spreadsheet::Sheet& sheet) : CShapeObjects(u"Pictures", sheet) {}

protected:
    bool Holds(const Spreadsheet::Shapes::Shape& shape) const override;
    // A picture from a file at the first selected cell, at its own size.
    void Insert(const CArguments& arguments, _st_variant& result) override;
};

class CDropDowns : public CShapeObjects {
public:
    explicit CDropDowns(Spreadsheet::Sheet& sheet) : CShapeObjects(u"DropDowns", sheet) {}

protected:
    bool Holds(const Spreadsheet::Shapes::Shape& shape) const override;
};

class CListBoxes : public CShapeObjects {
public:
    explicit CListBoxes(Spreadsheet::Sheet& sheet) : CShapeObjects(u"ListBoxes", sheet) {}

protected:
    bool Holds(const Spreadsheet::Shapes::Shape& shape) const override;
};

class CChartObjects : public CShapeObjects {
public:
    explicit CChartObjects(Spreadsheet::Sheet& sheet) : CShapeObjects(u"ChartObjects", sheet) {}

protected:
    bool Holds(const Spreadsheet::Shapes::Shape& shape) const override;
};

// The collection a sheet member names (Shapes, Pictures, DropDowns,
// ListBoxes, ChartObjects, ignoring case), filled unless told not to; null
// for another name.
Spreadsheet::SharedPtr<CShapeObjects> MakeShapeCollection(Spreadsheet::Sheet& sheet, const std::u16string& name,
                                                          bool fill = true);

// A sheet's collection members: without arguments the collection, with
// them its Item. False for another name.
bool InvokeSheetShapes(Spreadsheet::Sheet& sheet, const std::u16string& name, const CArguments& arguments,
                       _st_variant& result);
// The collections read as properties, else the first shape of the sheet
// named like the property (ignoring case). False when neither.
bool GetSheetShape(Spreadsheet::Sheet& sheet, const std::u16string& name, _st_variant& result);

namespace Shapes {

class CFill : public Spreadsheet::Object, public CVbObject {
public:
    explicit CFill(Spreadsheet::Shapes::Shape& shape) : m_shape(&shape) {}
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    // TextureTile and Visible are accepted and change nothing.
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    const Spreadsheet::Shapes::Shape& Owner() const { return *m_shape; }

private:
    void UserPicture(const CArguments& arguments);

    Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape> m_shape;
};

} // namespace Shapes

} // namespace VBE
