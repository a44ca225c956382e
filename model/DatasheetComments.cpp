/*
 * Keeps cell comments paired with the note shapes that display them. m_comments finds a comment by
 * its cell's address, and m_notesByCell finds a note by row and column. The shape callbacks keep
 * the second map current; AttachComment reads it to link a comment to a note already in place, and
 * DetachComment undoes the link and takes the note out of the shape list.
 */
#include "foundation/Assert.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"

namespace Spreadsheet {

void Datasheet::AttachComment(Cell& cell, const SharedPtr<Comment>& comment)
{
    Utils::Assert(comment.Get() != nullptr, u"AttachComment: Invalid comment");
    cell.FlagBits() |= Cell::HasComment;
    // The key is the cell's address, so the entry is good only while the Cell object stays where
    // it is.
    m_comments[&cell] = comment;
    comment->SetCell(&cell);
    MarkModified(true);

    const auto found = m_notesByCell.find({cell.RowIndex(), cell.ColumnIndex()});
    auto* note = found == m_notesByCell.end() ? nullptr : Cast::To<Shapes::Note>(found->second.Get());
    // With no matching note the comment stays attached, just without a shape.
    if (!note || note->Owner() != this || note->Row() != cell.RowIndex() || note->Column() != cell.ColumnIndex())
        return;
    comment->SetNote(note);
    note->SetRichText(comment->GetText());
    note->SetVisible(false);
}

namespace datasheet_notes_detail {
bool IsIndexedNote(const Shapes::Shape& shape)
{
    return shape.Kind() == Shapes::Note::KindCode && shape.Row() >= 0 && shape.Column() >= 0;
}
} // namespace datasheet_notes_detail

void Datasheet::OnShapeAdded(Shapes::Shape& shape)
{
    if (datasheet_notes_detail::IsIndexedNote(shape))
        m_notesByCell[{shape.Row(), shape.Column()}] = SharedPtr<Shapes::Shape>(&shape);
}

void Datasheet::OnShapeCellChanged(Shapes::Shape& shape, int32_t oldRow, int32_t oldColumn)
{
    if (shape.Kind() != Shapes::Note::KindCode)
        return;
    // Another note may have overwritten this entry, so it is erased only if it still holds this
    // shape.
    if (const auto old = m_notesByCell.find({oldRow, oldColumn}); old != m_notesByCell.end() && old->second.Get() == &shape)
        m_notesByCell.erase(old);
    // A note moved to a negative row or column is left unindexed.
    OnShapeAdded(shape);
}

void Datasheet::OnShapeRemoved(Shapes::Shape& shape)
{
    if (shape.Kind() != Shapes::Note::KindCode)
        return;
    if (const auto at = m_notesByCell.find({shape.Row(), shape.Column()});
        at != m_notesByCell.end() && at->second.Get() == &shape)
        m_notesByCell.erase(at);
    if (auto* note = Cast::To<Shapes::Note>(&shape))
        note->ReleaseComments();
}

void Datasheet::DetachComment(Cell& cell)
{
    const auto it = m_comments.find(&cell);
    if (it == m_comments.end())
        return;
    // This reference keeps the comment alive after its map entry is erased.
    const SharedPtr<Comment> comment = it->second;
    m_comments.erase(it);
    cell.FlagBits() &= static_cast<uint8_t>(~Cell::HasComment);
    comment->SetCell(nullptr);
    if (Shapes::Note* note = comment->GetNote()) {
        comment->SetNote(nullptr);
        ShapeList& shapes = GetShapes();
        if (const unsigned index = shapes.IndexOf(note); index < shapes.Count())
            shapes.RemoveAt(index);
    }
    MarkModified(true);
}

Comment* Datasheet::FindComment(const Cell& cell) const
{
    auto it = m_comments.find(&cell);
    return it == m_comments.end() ? nullptr : it->second.Get();
}

} // namespace Spreadsheet
