#pragma once
// The children every shape element may carry: Anchor, Transformation,
// Effects, AvList, Hyperlink and Style (also the style of charts), the crop
// rectangle SourceRect and the CustomGeometry of text shapes. Each reader is
// called right after the child's name was read.

#include "storage/xml/load/LoadContext.h"

#include "foundation/SharedPtr.h"
#include "model/Shape.h"

namespace XmlStorage::Load {

// Null when the element holds no anchor kind; the last kind read wins.
Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor> ReadAnchor(Parser& parser);
// From a cleared record: what is missing reads as 0.
Spreadsheet::Shapes::Transformation ReadTransformation(Parser& parser);
// Both append.
void ReadEffects(Parser& parser, Spreadsheet::Shapes::Effects::List& effects);
void ReadAdjustValues(Parser& parser, Spreadsheet::Shapes::AdjustValueList& guides);
Spreadsheet::SharedPtr<Spreadsheet::Shapes::Hyperlink> ReadShapeHyperlink(Parser& parser);
void ReadShapeStyle(Parser& parser, Spreadsheet::Shapes::Style::Style& style);

// Bottom, left, right and top of a crop rectangle; only the exact one-letter
// names count, and a missing one leaves 0.
struct CSourceRect {
    std::int32_t bottom = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
};
CSourceRect ReadSourceRect(Parser& parser);

// A new geometry holding every path the element lists.
Spreadsheet::SharedPtr<Spreadsheet::Shapes::CustomGeometry> ReadCustomGeometry(Parser& parser);

} // namespace XmlStorage::Load
