// The drawings a worksheet or chart sheet names: its legacy drawing, its
// drawing and its header and footer drawing, in that order, each read with
// its own relationships standing in for the sheet's.

#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/Targets.h"

#include "model/Sheet.h"


namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;

namespace {

// The kind settles three choices in XlsxSheetDrawing: the relationship type accepted, the parser
// used and the reader called. Legacy and HeaderFooter share the VML type and parser and differ
// only in the reader.
enum class XlsxDrawingKind { Legacy, Drawing, HeaderFooter };

void XlsxSheetDrawing(CXlsmStgLoader& loader, const CElement& root, Spreadsheet::Sheet& sheet, std::string_view name,
                      XlsxDrawingKind kind)
{
    const CElement element = root.Child(MainNs, name);
    if (!element)
        return;
    // The id belongs to the sheet's relationships, so it is looked up, and its target resolved
    // below, before the scope further down puts the drawing's own in their place.
    const XlsmRelation* relation = loader.FindRelation(Xml::Wide(element.AttributeOr(Xml::RelNs, "id")));
    const char* type = kind == XlsxDrawingKind::Drawing ? "drawing" : "vmlDrawing";
    if (!relation || !Xml::EqualsNoCase(Xml::Narrow(relation->typeName), type))
        return;
    const std::u16string path = ResolveTarget(loader.relationsPart, relation->target);
    if (path.empty())
        return;
    auto text = loader.ReadPart(path);
    // A part that is absent, empty or only white space is no drawing and never reaches a parser.
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    const std::unique_ptr<Xml::CPart> part = kind == XlsxDrawingKind::Drawing
                                                 ? CXlsmStgLoader::ParsePart(path, std::move(*text))
                                                 : CXlsmStgLoader::ParseVmlPart(path, *text);
    // The scope must be open before LoadRelations, which loads the drawing's relationships into
    // the loader; it ends with this call, so the next drawing's id is again looked up among the
    // sheet's.
    CXlsmRelationsScope scope(loader);
    loader.LoadRelations(path);
    switch (kind) {
    case XlsxDrawingKind::Legacy: Load::Vml::Drawing(loader, *part, sheet); break;
    case XlsxDrawingKind::Drawing: Load::Drawing(loader, *part, sheet); break;
    case XlsxDrawingKind::HeaderFooter: Load::Vml::HeaderFooter(loader, *part, sheet); break;
    }
}

} // namespace

void Load::SheetDrawings(CXlsmStgLoader& loader, const CElement& root, Spreadsheet::Sheet& sheet)
{
    // Each call returns quietly when its element, relationship or part is missing, so one absent
    // drawing does not stop those after it.
    XlsxSheetDrawing(loader, root, sheet, "legacyDrawing", XlsxDrawingKind::Legacy);
    XlsxSheetDrawing(loader, root, sheet, "drawing", XlsxDrawingKind::Drawing);
    XlsxSheetDrawing(loader, root, sheet, "legacyDrawingHF", XlsxDrawingKind::HeaderFooter);
}

} // namespace Xlsm
