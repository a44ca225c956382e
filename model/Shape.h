#pragma once
// The base of everything that floats over the cells of a sheet: kind, anchor,
// transformation, style, geometry, effects, rich text, name, macro and
// hyperlink, on top of the property block that form controls share.

#include "foundation/CellReference.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/Anchors.h"
#include "model/Hyperlink.h"
#include "model/RichText.h"
#include "model/ShapeEvents.h"
#include "model/ShapeGeometry.h"
#include "model/ShapeStyle.h"
#include "model/ShapeVisitor.h"
#include "model/vba/ControlData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {
class Comment;
class Sheet;
}

namespace Spreadsheet::Shapes {

class Group;
class Shape;

// A shape's hyperlink; it knows the shape that holds it, and through it
// the book it is followed in.
class Hyperlink : public Spreadsheet::HyperlinkData {
public:
    Shape* GetShape() const { return m_shape; }
    void SetShape(Shape* shape) { m_shape = shape; }
    const Book* GetBook() const override;
    Book* GetBook() override;

private:
    Shape* m_shape = nullptr;
};

class Shape : public Spreadsheet::Vba::ControlData {
public:
    static constexpr std::int32_t DefaultTextAlign = 576;
    static constexpr std::int32_t None = -1;

    explicit Shape(std::int32_t kind);
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    ~Shape() override;

    static unsigned TypeId() { return Cast::TypeIdOf<Shape>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    // The owner sheet's book; null without an owner.
    const Book* GetBook() const override;
    Book* GetBook() override;
    // Marks the owner sheet, and through it the book, modified.
    void OnModified() override;

    virtual void Accept(Visitors::Shape& visitor) const;
    virtual void Accept(Visitors::Shape& visitor);
    // Follows the hyperlink when there is one.
    virtual void Click();
    // Moves the shape onto another sheet (or none); a group moves its members.
    virtual void SetOwner(Sheet* sheet);
    virtual void SetValue(const _st_variant& value);
    virtual _st_variant Value() const;

    std::int32_t Kind() const { return m_kind; }
    bool ActiveX() const { return m_activeX; }
    void SetActiveX(bool activeX) { m_activeX = activeX; }
    AdjustValueList& AdjustValues() const { return *m_adjustValues; }
    Anchors::Anchor* GetAnchor() const { return m_anchor.Get(); }
    std::int32_t Column() const { return m_column; }
    std::int32_t Row() const { return m_row; }
    // A new cell is told to the owning sheet, which finds notes by cell.
    void SetCell(std::int32_t row, std::int32_t column);
    CustomGeometry* GetCustomGeometry() const { return m_customGeometry.Get(); }
    void SetCustomGeometry(const SharedPtr<CustomGeometry>& geometry) { m_customGeometry = geometry; }
    Effects::List& GetEffects() const { return *m_effects; }
    bool Filled() const { return m_filled; }
    bool Stroked() const { return m_stroked; }
    const std::u16string& Macro() const { return m_macro; }
    Hyperlink* GetHyperlink() const { return m_hyperlink.Get(); }
    std::int32_t Identifier() const { return m_identifier; }
    void SetIdentifier(std::int32_t identifier) { m_identifier = identifier; }
    const std::u16string& Name() const { return m_name; }
    Sheet* Owner() const { return m_owner; }
    Group* GetGroup() const { return m_group; }
    void SetGroup(Group* group) { m_group = group; }
    Style::Style& GetStyle() const { return *m_style; }
    RichText::Text& GetText() const { return *m_text; }
    std::int32_t TextAlign() const { return m_textAlign; }
    void SetTextAlign(std::int32_t align) { m_textAlign = align; }
    Transformation& GetTransformation() { return m_transformation; }
    const Transformation& GetTransformation() const { return m_transformation; }

    // A different anchor is announced with Shape_AnchorChanged.
    void SetAnchor(const SharedPtr<Anchors::Anchor>& anchor);
    void SetFilled(bool filled);
    void SetStroked(bool stroked);
    void SetMacro(const std::u16string& macro) { m_macro = macro; }
    void SetName(const std::u16string& name) { m_name = name; }
    void SetHyperlink(const SharedPtr<Hyperlink>& hyperlink);
    // One block holding one run of the text.
    void SetText(const std::u16string& text);
    void SetRichText(const SharedPtr<RichText::Text>& text);

    // The cell or range a text names, resolved in the owner's book; a text
    // without a sheet means the owner sheet. #REF! without a book.
    _st_ref CellReference(const std::u16string& text) const;

    // Marks the shape modified when its style changes.
    void OnEventFired(const EventService::CEvent& event) override;

    // Sends an event carrying the shape on the shape's channel.
    void Fire(EventService::EventId id);

protected:
    void OnVisibleChanged() override;
    void OnSizeChanged() override;

    virtual void OnFilledChanged() {}
    virtual void OnHook() {}
    virtual void OnOwnerDetaching() {}
    virtual void OnOwnerAttached() {}
    virtual void OnStrokedChanged() {}
    virtual void OnTextChanged();

public:
    // Sends Shape_ValueChanged; the control parts call it after a change.
    virtual void OnValueChanged();

private:
    bool m_activeX = false;
    SharedPtr<AdjustValueList> m_adjustValues;
    SharedPtr<Anchors::Anchor> m_anchor;
    std::int32_t m_column = None;
    SharedPtr<Effects::List> m_effects;
    bool m_filled = true;
    std::u16string m_macro;
    SharedPtr<Hyperlink> m_hyperlink;
    std::int32_t m_identifier = None;
    std::u16string m_name;
    Sheet* m_owner = nullptr;
    Group* m_group = nullptr;
    std::int32_t m_row = None;
    bool m_stroked = true;
    SharedPtr<Style::Style> m_style;
    SharedPtr<RichText::Text> m_text;
    std::int32_t m_textAlign = DefaultTextAlign;
    Transformation m_transformation;
    std::int32_t m_kind;
    SharedPtr<CustomGeometry> m_customGeometry;
};

// Text boxes, pictures, notes and unknown shapes: a click follows the
// hyperlink and then sends Shape_Click.
template <class T>
class Clickable : public T {
public:
    using T::T;
    void Click() override
    {
        T::Click();
        this->Fire(EventTypes::Shape_Click);
    }
};

// A shape the file holds that the program keeps without interpreting it.
class Unknown : public Clickable<Shape> {
public:
    static constexpr std::int32_t KindCode = 0;
    Unknown() : Clickable<Shape>(KindCode) {}
    static unsigned TypeId() { return Cast::TypeIdOf<Unknown>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
};

// A line between shapes.
class Connector : public Shape {
public:
    static constexpr std::int32_t KindCode = 5;
    Connector() : Shape(KindCode) {}
    static unsigned TypeId() { return Cast::TypeIdOf<Connector>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
};

class Text : public Clickable<Shape> {
public:
    static constexpr std::int32_t TextBoxKind = 22;
    static constexpr std::int32_t TextGeometry = 17;
    explicit Text(std::int32_t kind = TextBoxKind);
    static unsigned TypeId() { return Cast::TypeIdOf<Text>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;

    Spreadsheet::Object* LinkedObject() const { return m_linked.Get(); }
    void SetLinkedObject(const SharedPtr<Spreadsheet::Object>& object) { m_linked = object; }

private:
    SharedPtr<Spreadsheet::Object> m_linked;
};

// The shape that shows a cell comment.
class Note : public Text {
public:
    static constexpr std::int32_t KindCode = 18;
    static constexpr std::uint32_t WindowColor = 8; // system colour
    Note();
    Note(const Note&) = delete;
    Note& operator=(const Note&) = delete;
    ~Note() override;
    static unsigned TypeId() { return Cast::TypeIdOf<Note>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Text::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Text::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;

    // The comments shown through this note (Comment::SetNote keeps the list).
    const std::vector<Comment*>& ShownComments() const { return m_shownComments; }
    // Every comment shown through this note lets go of it.
    void ReleaseComments();

private:
    friend class Spreadsheet::Comment;
    std::vector<Comment*> m_shownComments;
};

} // namespace Spreadsheet::Shapes
