// A worksheet's ActiveX controls and embedded OLE objects. A control of a
// known class becomes a shape whose properties come from the control's
// persisted binary; its anchor comes from its controlPr or else from its
// legacy VML placeholder. An OLE object is kept as its bytes.

#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/Targets.h"
#include "storage/vbaproject/ProjectStorage.h"

#include "foundation/Console.h"
#include "foundation/FilePaths.h"
#include "foundation/SharedPtr.h"
#include "model/Anchors.h"
#include "model/Book.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/OleObject.h"
#include "model/Shape.h"
#include "model/ShapeList.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>
#include "workbook/LoadNotes.h"

namespace Xlsm {

namespace Xml {
inline constexpr std::string_view ActiveXNs = "http://schemas.microsoft.com/office/2006/activeX";
}

using Xml::CElement;
using Xml::MainNs;
namespace SShapes = Spreadsheet::Shapes;

namespace {

struct XlsxActiveXClass {
    const char* classId;
    int32_t kind;
};

// The control classes that have a shape of their own; any other class
// becomes an Unknown shape.
constexpr XlsxActiveXClass kXlsxActiveXClasses[] = {
    {"{D7053240-CE69-11CD-A777-00DD01143C57}", SShapes::Button::KindCode},
    {"{8BD21D30-EC42-11CE-9E0D-00AA006002F3}", SShapes::ComboBox::KindCode},
    {"{4C599241-6926-101B-9992-00000B65C6F9}", SShapes::Image::KindCode},
    {"{978C9E23-D4B0-11CE-BF2D-00AA003F40D0}", SShapes::Text::TextBoxKind},
};

bool XlsxRelationIs(const XlsmRelation* relation, std::string_view typeName)
{
    return relation && Xml::EqualsNoCase(Xml::Narrow(relation->typeName), typeName);
}

// The element itself, or the one of that name in the Choice branch of an
// mc:AlternateContent (its Fallback is an older copy of the same thing).
CElement XlsxChosen(const CElement& element, std::string_view ns, std::string_view name)
{
    if (element.Is(ns, name))
        return element;
    if (element.Is(Xml::CompatibilityNs, "AlternateContent"))
        return element.Child(Xml::CompatibilityNs, "Choice").Child(ns, name);
    return {};
}

// A copy, so that moving the control later leaves its placeholder in place.
Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor> XlsxCopyAnchor(const Spreadsheet::Anchors::Anchor& anchor)
{
    using namespace Spreadsheet::Anchors;
    if (const auto* two = dynamic_cast<const TwoCells*>(&anchor))
        return Spreadsheet::MakeShared<TwoCells>(*two);
    if (const auto* one = dynamic_cast<const OneCell*>(&anchor))
        return Spreadsheet::MakeShared<OneCell>(*one);
    if (const auto* absolute = dynamic_cast<const Absolute*>(&anchor))
        return Spreadsheet::MakeShared<Absolute>(*absolute);
    return {};
}

// The control part's shape: its class picks the kind; its binary, when the
// part's relationships lead to one, gives the properties.
Spreadsheet::SharedPtr<SShapes::Shape> XlsxActiveXShape(CXlsmStgLoader& loader, const Xml::CPart& part,
                                                        const std::u16string& path)
{
    const CElement ocx = part.Root(Xml::ActiveXNs, "ocx");
    if (!ocx)
        return {};
    const std::string classId = ocx.AttributeOr(Xml::ActiveXNs, "classid");
    int32_t kind = SShapes::Unknown::KindCode;
    bool known = false;
    for (const XlsxActiveXClass& entry : kXlsxActiveXClasses) {
        if (Xml::EqualsNoCase(classId, entry.classId)) {
            kind = entry.kind;
            known = true;
        }
    }
    if (!known) {
        loader.book.GetConsole().WriteLine(u"Unsupported ActiveX control: " + Xml::Wide(classId));
        WbLib::NoteLoadLoss(loader.book, u"ActiveX controls this program does not run, shown as placeholders",
                            Xml::Wide(classId));
    }
    auto shape = Spreadsheet::SharedPtr<SShapes::Shape>::Adopt(Spreadsheet::Factory::Current().CreateShape(kind));
    if (!shape)
        return {};
    const XlsmRelation* relation = loader.FindRelation(Xml::Wide(ocx.AttributeOr(Xml::RelNs, "id")));
    if (!XlsxRelationIs(relation, "activeXControlBinary"))
        return shape;
    const std::u16string binaryPath = ResolveTarget(path, relation->target);
    if (binaryPath.empty())
        return shape;
    if (const auto bytes = loader.ReadPartBytes(binaryPath); bytes && !bytes->empty())
        VbStg::Load::ActiveX(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()),
                             *shape);
    return shape;
}

struct XlsxPlaceholderCandidate {
    SShapes::Shape* shape;
    size_t position;  // in the sheet's list
};

class XlsxControlsReader {
public:
    XlsxControlsReader(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet) : m_loader(loader), m_sheet(sheet) {}

    void Controls(const CElement& controls)
    {
        for (const CElement& child : controls.Children())
            if (const CElement control = XlsxChosen(child, MainNs, "control")) {
                m_loader.budget.SpendObjects(1, WbLib::LoadKind::Shapes);
                Control(control);
            }
    }

    void OleObjects(const CElement& objects)
    {
        for (const CElement& child : objects.Children())
            if (const CElement object = XlsxChosen(child, MainNs, "oleObject")) {
                m_loader.budget.SpendObjects(1, WbLib::LoadKind::Shapes);
                OleObject(object);
            }
    }

private:
    void Control(const CElement& control)
    {
        const auto shapeId = Xml::ToInteger(control.AttributeOr(Xml::NoNs, "shapeId"));
        const int32_t id = shapeId && *shapeId >= 0 && *shapeId <= int64_t{UINT32_MAX}
                               ? static_cast<int32_t>(static_cast<uint32_t>(*shapeId))
                               : 0;
        const std::u16string name = Xml::Wide(control.AttributeOr(Xml::NoNs, "name"));
        const std::string relationId = control.AttributeOr(Xml::RelNs, "id");
        if (relationId.empty())
            return;
        const XlsmRelation* relation = m_loader.FindRelation(Xml::Wide(relationId));
        if (!XlsxRelationIs(relation, "control"))
            return;
        const std::u16string path = ResolveTarget(m_loader.relationsPart, relation->target);
        if (path.empty())
            return;
        const std::unique_ptr<Xml::CPart> part = m_loader.ReadFilledXmlPart(path);
        if (!part)
            return;
        Spreadsheet::SharedPtr<SShapes::Shape> shape;
        {
            CXlsmRelationsScope scope(m_loader);
            m_loader.LoadRelations(path);
            shape = XlsxActiveXShape(m_loader, *part, path);
        }
        if (!shape)
            return;
        shape->SetName(name);
        shape->SetIdentifier(id);
        shape->SetActiveX(true);

        const CElement properties = control.Child(MainNs, "controlPr");
        if (const CElement anchorElement = properties.Child(MainNs, "anchor")) {
            if (auto anchor = Load::Shapes::Impl::Anchor(anchorElement)) {
                shape->SetAnchor(anchor);
                shape->SetControlSource(Xml::Wide(properties.AttributeOr(Xml::NoNs, "linkedCell")));
                shape->SetRowSource(Xml::Wide(properties.AttributeOr(Xml::NoNs, "listFillRange")));
            }
        }
        // The legacy placeholder drawn in the control's place by older
        // readers: it stays on the sheet and lends the control its
        // visibility and, when the control has none, its anchor.
        if (SShapes::Shape* placeholder = Placeholder(name, id);
            placeholder && placeholder->Kind() == SShapes::Image::KindCode) {
            shape->SetVisible(placeholder->Visible());
            if (!shape->GetAnchor() && placeholder->GetAnchor())
                shape->SetAnchor(XlsxCopyAnchor(*placeholder->GetAnchor()));
        }
        if (shape->GetAnchor()) {
            m_sheet.GetShapes().Add(shape);
            if (m_indexed)
                IndexCandidate(*shape, m_sheet.GetShapes().Count() - 1);
        }
    }

    // The first ActiveX shape of the sheet by name or id; an unnamed control
    // does not take the first unnamed placeholder for its own. Found through
    // maps made once, not by walking every shape for every control.
    SShapes::Shape* Placeholder(const std::u16string& name, int32_t id)
    {
        if (!m_indexed) {
            m_indexed = true;
            size_t position = 0;
            for (const auto& candidate : m_sheet.GetShapes()) {
                if (candidate)
                    IndexCandidate(*candidate, position);
                ++position;
            }
        }
        const XlsxPlaceholderCandidate* found = nullptr;
        if (const auto named = name.empty() ? m_byName.end() : m_byName.find(name); named != m_byName.end())
            found = &named->second;
        if (const auto numbered = m_byId.find(id); numbered != m_byId.end() && (!found || numbered->second.position < found->position))
            found = &numbered->second;
        return found ? found->shape : nullptr;
    }

    // The first shape with each name and id stays.
    void IndexCandidate(SShapes::Shape& shape, size_t position)
    {
        if (!shape.ActiveX())
            return;
        if (!shape.Name().empty())
            m_byName.emplace(shape.Name(), XlsxPlaceholderCandidate{&shape, position});
        m_byId.emplace(shape.Identifier(), XlsxPlaceholderCandidate{&shape, position});
    }

    void OleObject(const CElement& element)
    {
        const XlsmRelation* relation = m_loader.FindRelation(Xml::Wide(element.AttributeOr(Xml::RelNs, "id")));
        if (!XlsxRelationIs(relation, "oleObject") && !XlsxRelationIs(relation, "package"))
            return;
        const std::u16string path = ResolveTarget(m_loader.relationsPart, relation->target);
        if (path.empty())
            return;
        auto bytes = m_loader.ReadPartBytes(path);
        if (!bytes)
            return;
        auto object = Spreadsheet::SharedPtr<Spreadsheet::OleObject>::Adopt(
            Spreadsheet::Factory::Current().CreateOleObject());
        if (!object)
            return;
        object->SetProgId(Xml::Wide(element.AttributeOr(Xml::NoNs, "progId")));
        const auto shapeId = Xml::ToInteger(element.AttributeOr(Xml::NoNs, "shapeId"));
        object->SetShapeId(shapeId && *shapeId >= 0 && *shapeId <= int64_t{UINT32_MAX}
                               ? static_cast<int32_t>(static_cast<uint32_t>(*shapeId))
                               : Spreadsheet::OleObject::NoShape);
        object->SetData(std::vector<uint8_t>(bytes->begin(), bytes->end()));
        object->SetFileName(Utils::GetFileTitle(path) + Utils::GetFileExtension(path));
        m_sheet.GetOleObjects().Insert(object);
    }

    CXlsmStgLoader& m_loader;
    Spreadsheet::Datasheet& m_sheet;
    bool m_indexed = false;
    std::unordered_map<std::u16string, XlsxPlaceholderCandidate> m_byName;
    std::unordered_map<int32_t, XlsxPlaceholderCandidate> m_byId;
};

} // namespace

void Load::ControlsAndObjects(CXlsmStgLoader& loader, const CElement& root, Spreadsheet::Datasheet& sheet)
{
    // Newer producers put each list inside an mc:AlternateContent of the
    // worksheet, whose Choice holds the full list.
    XlsxControlsReader reader(loader, sheet);
    for (const CElement& child : root.Children())
        if (const CElement controls = XlsxChosen(child, MainNs, "controls"))
            reader.Controls(controls);
    for (const CElement& child : root.Children())
        if (const CElement objects = XlsxChosen(child, MainNs, "oleObjects"))
            reader.OleObjects(objects);
}

} // namespace Xlsm
