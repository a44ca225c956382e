#include "foundation/Assert.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"

namespace Spreadsheet {

void Datasheet::AttachComment(Cell& cell, const SharedPtr<Comment>& comment)
{
    Utils::Assert(comment.Get() != nullptr, u"AttachComment: Invalid comment");
    cell.m_flags |= Cell::HasComment;
    m_comments[&cell] = comment;
    comment->SetCell(&cell);

    const int32_t row = cell.RowIndex();
    const int32_t column = cell.ColumnIndex();
    for (const auto& shape : GetShapes()) {
        if (!shape || shape->Kind() != Shapes::Note::KindCode || shape->Row() != row || shape->Column() != column)
            continue;
        auto* note = Cast::To<Shapes::Note>(shape.Get());
        if (!note)
            continue;
        comment->SetNote(note);
        note->SetRichText(comment->GetText());
        note->SetVisible(false);
        return;
    }
}

void Datasheet::OnShapeRemoved(Shapes::Shape& shape)
{
    for (auto& [cell, comment] : m_comments)
        if (comment->GetNote() == &shape)
            comment->SetNote(nullptr);
}

Comment* Datasheet::FindComment(const Cell& cell) const
{
    auto it = m_comments.find(&cell);
    return it == m_comments.end() ? nullptr : it->second.Get();
}

} // namespace Spreadsheet
