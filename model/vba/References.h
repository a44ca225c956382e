/*
 * Defines the kinds of reference a project can hold, the visitor that tells them apart and the
 * list that keeps them. Code that needs the fields of one kind overrides the matching Visit and
 * calls Accept on a Reference, without testing types itself. The list shares ownership of its
 * entries through counted pointers but knows its project only by a plain one.
 */
#pragma once
// References of a VBA project to type libraries, other projects and
// controls, kept in the order they were read.

#include "foundation/Object.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/ObjectCollection.h"

#include <array>
#include <cstdint>
#include <string>

namespace Spreadsheet::Vba::References {
// Declared ahead because the visitor names these classes and their Accept methods name the
// visitor.
class Reference;
class Registered;
class Project;
class Control;
} // namespace Spreadsheet::Vba::References

namespace Spreadsheet::Visitors::Vba {

// The overloads do nothing by default, so a visitor overrides just those it needs. Overriding one
// hides the rest for calls made on the derived type, but Accept calls through this base and still
// reaches them.
class Reference {
public:
    virtual ~Reference() = default;
    virtual void Visit(Spreadsheet::Vba::References::Registered&) {}
    virtual void Visit(Spreadsheet::Vba::References::Project&) {}
    virtual void Visit(Spreadsheet::Vba::References::Control&) {}
    virtual void Visit(Spreadsheet::Vba::References::Reference&) {}
    virtual void Visit(const Spreadsheet::Vba::References::Registered&) {}
    virtual void Visit(const Spreadsheet::Vba::References::Project&) {}
    virtual void Visit(const Spreadsheet::Vba::References::Control&) {}
    virtual void Visit(const Spreadsheet::Vba::References::Reference&) {}
};

} // namespace Spreadsheet::Visitors::Vba

namespace Spreadsheet::Vba::References {

class Reference : public Spreadsheet::Object {
public:
    virtual void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) { visitor.Visit(*this); }
    virtual void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) const { visitor.Visit(*this); }

    std::u16string name;
};

class Registered : public Reference {
public:
    void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) const override;

    std::u16string libraryId;
};

// Distinct from Spreadsheet::Vba::Project: inside this namespace the short name means the
// reference.
class Project : public Reference {
public:
    void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) const override;

    std::u16string absoluteLibraryId;
    std::u16string relativeLibraryId;
    std::uint32_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
};

class Control : public Reference {
public:
    void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::Reference& visitor) const override;

    std::u16string originalLibraryId;
    std::u16string twiddledLibraryId;
    std::u16string extendedName;
    std::u16string extendedLibraryId;
    // Without the braces a new object would hold indeterminate bytes here.
    std::array<std::uint8_t, 16> typeLibraryGuid{};
    std::uint32_t cookie = 0;
};

} // namespace Spreadsheet::Vba::References

namespace Spreadsheet::Vba {

class Project;

// A plain ordered list of the project's references.
class ExternalReferences
    : public Spreadsheet::Object,
      public Spreadsheet::ObjectCollection<References::Reference, Spreadsheet::SharedPtr<References::Reference>>,
      public EventService::CReceiver,
      public EventService::CSender {
public:
    explicit ExternalReferences(Vba::Project* project) : m_project(project) {}
    // This method hides the class name inside the collection, hence Vba::Project for the type.
    Vba::Project* Project() const { return m_project; }
    // Called by a project that goes while others still hold this collection.
    void DetachProject() { m_project = nullptr; }

private:
    // Not counted, since the project holds this collection and a counted pointer back would keep
    // both alive. Null after DetachProject.
    Vba::Project* m_project;
};

} // namespace Spreadsheet::Vba
