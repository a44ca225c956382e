// Cell comments of a worksheet: every comments part its relationships name,
// with the authors and the runs of each comment's text.

#include "storage/xlsx/LinkedParts.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/StylesPart.h"
#include "storage/xlsx/Targets.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ShapeList.h"
#include "workbook/BookImpl.h"

#include <map>
#include <vector>

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;

namespace {

constexpr int32_t kCommentRows = 1048576;
constexpr int32_t kCommentColumns = 16384;

// The characters of a comment's text, at most its UTF-8 bytes: counted
// before the text is made.
std::size_t CommentTextLength(const CElement& comment)
{
    std::size_t length = 0;
    for (const CElement& child : comment.Child(MainNs, "text").Children()) {
        if (child.Is(MainNs, "t"))
            length += child.Text().size();
        else if (child.Is(MainNs, "r"))
            for (const CElement& text : child.Children(MainNs, "t"))
                length += text.Text().size();
    }
    return length;
}

} // namespace

void Load::LoadCommentsPart(const Xml::CPart& part, Spreadsheet::Datasheet& sheet, WbLib::CLoadBudget& budget)
{
    const CElement root = part.Root(MainNs, "comments");
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(sheet.GetBook());
    if (!root || !impl)
        return;
    // An author's place is its position among all children of authors.
    std::vector<std::u16string> authors;
    for (const CElement& child : root.Child(MainNs, "authors").Children())
        authors.push_back(child.Is(MainNs, "author") ? Xml::Wide(child.Text()) : std::u16string());

    for (const CElement& element : root.Child(MainNs, "commentList").Children(MainNs, "comment")) {
        const _st_ref reference =
            impl->ParseReference(Xml::Wide(element.AttributeOr(NoNs, "ref")), Spreadsheet::Book::NoSheet);
        if (!reference.IsArea() || !reference.range.IsValid())
            continue;
        const _st_point at = reference.range.first;
        if (at.row < 0 || at.row >= kCommentRows || at.column < 0 || at.column >= kCommentColumns)
            continue;
        budget.SpendObjects(1, WbLib::LoadKind::Comments);
        budget.SpendChars(WbLib::LoadKind::CommentTexts, CommentTextLength(element));
        Spreadsheet::Cell* cell = sheet.GetCell(at.row, at.column, true);
        if (!cell)
            continue;
        auto comment = Spreadsheet::SharedPtr<Spreadsheet::Comment>::Adopt(Spreadsheet::Factory::Current().CreateComment());
        sheet.AttachComment(*cell, comment);
        const auto author = Xml::ToInteger(element.AttributeOr(NoNs, "authorId"));
        if (author && *author >= 0 && static_cast<uint64_t>(*author) < authors.size())
            comment->SetAuthor(authors[static_cast<size_t>(*author)]);
        Text::Comment(element, *comment->GetText(), budget);
    }
}

void Load::LoadCommentsParts(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet)
{
    // Copied: reading a part may not disturb the map being walked.
    const XlsmRelations relations = loader.relations;
    const std::u16string source = loader.relationsPart;
    for (const auto& [id, relation] : relations) {
        if (!Xml::EqualsNoCase(Xml::Narrow(relation.typeName), "comments"))
            continue;
        const std::u16string path = ResolveTarget(source, relation.target);
        if (path.empty())
            continue;
        if (const auto part = loader.ReadFilledXmlPart(path))
            LoadCommentsPart(*part, sheet, loader.budget);
    }
}

void Load::SheetComments(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet)
{
    // Binding a comment hides its note; a note the legacy drawing shows
    // stays shown, as the file has it.
    std::vector<Spreadsheet::Shapes::Shape*> shown;
    for (const auto& shape : sheet.GetShapes())
        if (shape && shape->Kind() == Spreadsheet::Shapes::Note::KindCode && shape->Visible())
            shown.push_back(shape.Get());
    LoadCommentsParts(loader, sheet);
    for (Spreadsheet::Shapes::Shape* note : shown)
        note->SetVisible(true);
}

} // namespace Xlsm
