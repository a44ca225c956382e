#pragma once
// The writers of the children every shape element may carry, the crop
// rectangle and the custom geometry. Each writes nothing where its Part of
// the shape would read back the same without it, except Transformation,
// which is always written.

#include "storage/xml/save/SaveContext.h"

#include "model/Shape.h"

namespace XmlStorage::Save::Impl {

void WriteAnchor(Writer& writer, const Spreadsheet::Anchors::Anchor& anchor);
void WriteTransformation(Writer& writer, const Spreadsheet::Shapes::Transformation& record);
void WriteEffects(Writer& writer, const Spreadsheet::Shapes::Effects::List& effects);
void WriteAdjustValues(Writer& writer, const Spreadsheet::Shapes::AdjustValueList& guides);
void WriteShapeHyperlink(Writer& writer, const Spreadsheet::Shapes::Hyperlink& link);
// Nothing for the default style. Chart parts name the element otherwise.
void WriteShapeStyle(Writer& writer, const Spreadsheet::Shapes::Style::Style& style, const char* name = "Style");
// Nothing when all four sides are 0.
void WriteSourceRect(Writer& writer, std::int32_t bottom, std::int32_t left, std::int32_t right, std::int32_t top);
void WriteCustomGeometry(Writer& writer, const Spreadsheet::Shapes::CustomGeometry& geometry);

} // namespace XmlStorage::Save::Impl
