#pragma once
// Drives the document model over arbitrary text the way the package storage
// does: parse, walk and read the nodes, edit a few, take the text. Either
// the text does not parse (CExceptionInvalidFormat) or every edit leaves a
// text that parses again.

#include "storage/xml/lib/Document.h"

#include <string>

namespace xml_test {

inline void WalkDocumentNode(const XmlLib::Parser::NodePtr& node, int depth, size_t& work)
{
    work += node->Name().size() + node->Value().size();
    for (const auto& attribute : node->GetAttributes())
        work += attribute->value.ToString().size();
    work += static_cast<size_t>(node->AttributeAsInt("r", 0));
    if (depth > 64)
        return;
    for (const auto& child : node->Children())
        WalkDocumentNode(child, depth + 1, work);
}

// Returns the edited text; throws CExceptionInvalidFormat for a text that
// does not parse.
inline std::string ExerciseDocument(const std::string& text, unsigned edits)
{
    XmlLib::Parser::DocumentPtr document = XmlLib::Parser::Parse(text, edits & 1);
    size_t work = 0;
    XmlLib::Parser::NodePtr root = document->Root();
    WalkDocumentNode(root, 0, work);
    XmlLib::Parser::NodePtr first = root->Child(0);
    if (first) {
        if (edits & 2)
            first->SetIntAttribute("r", static_cast<int32_t>(work % 100), 0);
        if (edits & 4)
            first->AppendChild("added")->SetValue(_st_variant(u" a<b>&\"c\n"));
        if (edits & 8)
            first->RemoveChild(0);
        if (edits & 16)
            first->RemoveChildren();
        if (edits & 32)
            first->SetValue(_st_variant(7.5));
    }
    if (edits & 64)
        root->CreatePath("x\\y");
    first.Reset();
    root.Reset();
    return document->Text();
}

} // namespace xml_test
